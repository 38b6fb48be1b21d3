"""The game's sound effects, one recipe each. Every recipe is seeded, so a rerun gives the same samples."""
import numpy as np

from .synth import (SR, adsr, attack_decay, bandpass, bell, brass, decay, glide, highpass, lowpass, midi_hz,
                    mix_into, n_of, noise, one_pole_sweep, pluck, reverb_ir, sine, with_reverb)


def _rng(name):
    return np.random.default_rng(sum(ord(c) * (i + 1) for i, c in enumerate(name)))


def _room(rng, seconds=0.6, tau=0.18):
    return reverb_ir(rng, seconds, tau, lowcut=6000.0)


def _at(seconds):
    return n_of(seconds)


def btn_tap():
    """A soft rounded pip, the everyday button press."""
    rng = _rng("btn_tap")
    n = n_of(0.08)
    f = glide(1900.0, 1300.0, n, 0.5)
    body = (sine(f, n) + 0.2 * sine(2 * f, n)) * attack_decay(n, 0.002, 0.016)
    click = highpass(noise(rng, n), 5000.0) * decay(n, 0.002) * 0.15
    return body + click


def btn_tap_close():
    """A lower pop falling away, for closing."""
    rng = _rng("btn_tap_close")
    n = n_of(0.13)
    f = glide(900.0, 380.0, n, 0.7)
    body = sine(f, n) * attack_decay(n, 0.002, 0.03)
    click = highpass(noise(rng, n), 2500.0) * decay(n, 0.004) * 0.2
    return body + click


def popup_appear():
    """A short upward swoosh that lands on a bright two-note chime."""
    rng = _rng("popup_appear")
    out = np.zeros(n_of(0.55))
    n = n_of(0.18)
    sw = one_pole_sweep(noise(rng, n), np.linspace(600.0, 5000.0, n)) * np.sin(np.linspace(0, np.pi, n)) ** 2
    out = mix_into(out, highpass(sw, 300.0), 0, 0.6)
    out = mix_into(out, bell(midi_hz(84), 0.4, tau=0.25), _at(0.12), 0.35)
    out = mix_into(out, bell(midi_hz(91), 0.35, tau=0.2), _at(0.17), 0.25)
    return with_reverb(out, _room(rng), 0.2)[: n_of(0.6)]


def popup_appear_reward():
    """A sparkling rising arpeggio: something good is coming."""
    rng = _rng("popup_appear_reward")
    out = np.zeros(n_of(0.9))
    for i, note in enumerate((72, 76, 79, 84, 88)):
        out = mix_into(out, bell(midi_hz(note), 0.5, tau=0.3), _at(0.06 * i), 0.3 + 0.04 * i)
        out = mix_into(out, pluck(midi_hz(note - 12), 0.4, tau=0.25), _at(0.06 * i), 0.25)
    shimmer = highpass(noise(rng, n_of(0.6)), 7000.0) * attack_decay(n_of(0.6), 0.2, 0.15) * 0.12
    out = mix_into(out, shimmer, _at(0.1))
    return with_reverb(out, _room(rng, 0.8, 0.25), 0.25)[: n_of(0.95)]


def popup_appear_win():
    """A little fanfare: a rising call and a held major chord."""
    rng = _rng("popup_appear_win")
    out = np.zeros(n_of(1.4))
    for i, (note, at, dur) in enumerate(((67, 0.0, 0.16), (72, 0.14, 0.16), (76, 0.28, 0.16), (79, 0.42, 0.9))):
        out = mix_into(out, brass(midi_hz(note), dur + 0.25, tau=0.35 if dur < 0.5 else 0.6), _at(at), 0.5)
    for note in (60, 64, 67, 72):
        out = mix_into(out, brass(midi_hz(note), 0.95, attack=0.05, tau=0.55), _at(0.42), 0.22)
    out = mix_into(out, bell(midi_hz(91), 0.7, tau=0.35), _at(0.44), 0.25)
    out = lowpass(out, 6500.0, 2)
    return with_reverb(out, _room(rng, 0.9, 0.28), 0.25)[: n_of(1.45)]


def popup_appear_lose():
    """Three soft falling notes in minor: a gentle 'oh no', never harsh."""
    rng = _rng("popup_appear_lose")
    out = np.zeros(n_of(1.1))
    for i, note in enumerate((67, 63, 60)):
        d = 0.55 if i < 2 else 0.75
        f = midi_hz(note) * (1.0 - 0.012 * np.linspace(0, 1, n_of(d)) * (i == 2))
        tone = sine(f, n_of(d)) + 0.3 * sine(2 * f, n_of(d)) + 0.1 * sine(3 * f, n_of(d))
        out = mix_into(out, tone * attack_decay(n_of(d), 0.02, 0.18 if i < 2 else 0.3), _at(0.2 * i), 0.45)
    return with_reverb(lowpass(out, 3000.0), _room(rng, 0.8, 0.25), 0.25)[: n_of(1.1)]


def home_scene_appear():
    """A warm swell of a major-seventh chord with a shimmer on top."""
    rng = _rng("home_scene_appear")
    n = n_of(0.95)
    out = np.zeros(n)
    env = adsr(n, 0.25, 0.55)
    for k, note in enumerate((60, 64, 67, 71, 76)):
        f = midi_hz(note)
        out += (sine(f, n) + 0.25 * sine(2 * f, n)) * env * (0.18 - 0.015 * k)
    for i, note in enumerate((84, 88, 91)):
        out = mix_into(out, bell(midi_hz(note), 0.5, tau=0.25), _at(0.15 + 0.08 * i), 0.12)
    return with_reverb(out, _room(rng, 0.7, 0.22), 0.3)[: n_of(1.0)]


def level_appear():
    """A quick whoosh and a bright pluck: the board is ready."""
    rng = _rng("level_appear")
    out = np.zeros(n_of(0.6))
    n = n_of(0.22)
    sw = one_pole_sweep(noise(rng, n), np.linspace(400.0, 3500.0, n)) * np.sin(np.linspace(0, np.pi, n)) ** 2
    out = mix_into(out, highpass(sw, 250.0), 0, 0.7)
    out = mix_into(out, pluck(midi_hz(79), 0.4, brightness=1.3, tau=0.3), _at(0.18), 0.35)
    out = mix_into(out, pluck(midi_hz(86), 0.35, brightness=1.3, tau=0.25), _at(0.24), 0.25)
    return with_reverb(out, _room(rng), 0.2)[: n_of(0.65)]


def bottom_bar_appear():
    """A low rising swish that lands with a soft thud as the bar slides in."""
    rng = _rng("bottom_bar_appear")
    n = n_of(0.3)
    sw = one_pole_sweep(noise(rng, n), np.geomspace(200.0, 2200.0, n))
    out = highpass(sw, 120.0) * np.sin(np.linspace(0, np.pi, n)) ** 1.5
    m = n_of(0.12)
    thud = sine(glide(180.0, 90.0, m), m) * attack_decay(m, 0.004, 0.03)
    return mix_into(out, thud, n_of(0.2), 0.5)


def _coin(freq, seconds=0.35):
    n = n_of(seconds)
    t = np.arange(n) / SR
    out = np.zeros(n)
    for ratio, amp, tau in ((1.0, 1.0, 0.12), (1.52, 0.6, 0.09), (2.41, 0.45, 0.06), (3.9, 0.3, 0.04)):
        out += amp * np.sin(2 * np.pi * freq * ratio * t) * np.exp(-t / tau)
    return out * np.clip(t / 0.001, 0, 1)


def coins_added():
    """A handful of coins chinking into the purse."""
    rng = _rng("coins_added")
    out = np.zeros(n_of(0.65))
    at = 0.0
    for i in range(5):
        f = 2600.0 * rng.uniform(0.9, 1.25)
        out = mix_into(out, _coin(f), _at(at), 0.35 * (1.0 - 0.1 * i))
        at += rng.uniform(0.05, 0.08)
    return with_reverb(out, _room(rng, 0.5, 0.12), 0.15)[: n_of(0.7)]


def chest_stars_open():
    """The lid thumps open, then a magic glissando sparkles upward."""
    rng = _rng("chest_stars_open")
    out = np.zeros(n_of(1.2))
    n = n_of(0.25)
    thump = sine(glide(160.0, 60.0, n), n) * attack_decay(n, 0.003, 0.06)
    knock = bandpass(noise(rng, n), 200.0, 1200.0) * decay(n, 0.03) * 0.6
    out = mix_into(out, thump + knock, 0, 0.8)
    scale = (72, 74, 76, 79, 81, 84, 86, 88, 91, 93, 96)
    for i, note in enumerate(scale):
        out = mix_into(out, bell(midi_hz(note), 0.45, tau=0.22), _at(0.18 + 0.045 * i), 0.2)
    shimmer = highpass(noise(rng, n_of(0.8)), 6000.0) * attack_decay(n_of(0.8), 0.3, 0.2) * 0.1
    out = mix_into(out, shimmer, _at(0.2))
    return with_reverb(out, _room(rng, 0.9, 0.3), 0.28)[: n_of(1.25)]


def wheel_spinning():
    """Ratchet clicks of the wheel, fast at first and slowing over the 3 s spin."""
    rng = _rng("wheel_spinning")
    total = 3.0
    out = np.zeros(n_of(total + 0.1))
    click_n = n_of(0.03)
    # Passing slices: the wheel turns through its angle on an ease-out curve; a click at every peg.
    pegs = 8 * 5
    for k in range(pegs):
        u = k / pegs
        t = total * (1.0 - np.sqrt(1.0 - u))  # inverse of the ease-out position 1 - (1 - t)^2
        f = 2200.0 * rng.uniform(0.95, 1.05)
        c = sine(f, click_n) * decay(click_n, 0.004) + 0.3 * highpass(noise(rng, click_n), 3000.0) * decay(click_n, 0.002)
        out = mix_into(out, c, _at(0.01 + t), 0.5)
    return out


def wheel_win():
    """A happy jingle when the wheel stops on a prize."""
    rng = _rng("wheel_win")
    out = np.zeros(n_of(1.2))
    melody = ((72, 0.0), (76, 0.1), (79, 0.2), (84, 0.3), (79, 0.42), (84, 0.52))
    for note, at in melody:
        out = mix_into(out, pluck(midi_hz(note), 0.5, brightness=1.2, tau=0.35), _at(at), 0.35)
        out = mix_into(out, bell(midi_hz(note + 12), 0.4, tau=0.2), _at(at), 0.15)
    for note in (60, 64, 67):
        out = mix_into(out, pluck(midi_hz(note), 0.7, tau=0.5), _at(0.52), 0.25)
    return with_reverb(out, _room(rng, 0.8, 0.25), 0.22)[: n_of(1.25)]


def win_star_appear():
    """A bright ding with a sparkle tail as a star lands."""
    rng = _rng("win_star_appear")
    out = np.zeros(n_of(0.6))
    out = mix_into(out, bell(midi_hz(88), 0.55, tau=0.3), 0, 0.4)
    out = mix_into(out, bell(midi_hz(95), 0.4, tau=0.2), _at(0.03), 0.2)
    sp = highpass(noise(rng, n_of(0.3)), 8000.0) * attack_decay(n_of(0.3), 0.01, 0.07) * 0.2
    out = mix_into(out, sp, 0)
    return with_reverb(out, _room(rng), 0.2)[: n_of(0.65)]


def tile_tap():
    """A short woody tick under the finger."""
    rng = _rng("tile_tap")
    n = n_of(0.08)
    body = sine(glide(760.0, 600.0, n), n) * attack_decay(n, 0.001, 0.014)
    wood = bandpass(noise(rng, n), 1500.0, 4500.0) * decay(n, 0.008) * 0.7
    return body + wood


def tile_move_to_slot():
    """A quick airy swish of the flying tile, higher and shorter than the bar's."""
    rng = _rng("tile_move_to_slot")
    n = n_of(0.16)
    sw = one_pole_sweep(noise(rng, n), np.geomspace(3000.0, 9000.0, n))
    return highpass(sw, 1800.0) * np.sin(np.linspace(0, np.pi, n)) ** 2


def tile_move_to_slot_finish():
    """The tile settles in the tray with a low wooden knock."""
    rng = _rng("tile_move_to_slot_finish")
    n = n_of(0.12)
    body = sine(glide(520.0, 330.0, n), n) * attack_decay(n, 0.001, 0.025)
    wood = bandpass(noise(rng, n), 500.0, 2500.0) * decay(n, 0.008) * 0.45
    return body + wood + 0.3 * sine(1040.0, n) * decay(n, 0.01)


def tile_match_3():
    """Three alike: a pop and a pleasant rising third."""
    rng = _rng("tile_match_3")
    out = np.zeros(n_of(0.45))
    n = n_of(0.05)
    out = mix_into(out, sine(glide(600.0, 1400.0, n), n) * attack_decay(n, 0.002, 0.015), 0, 0.4)
    out = mix_into(out, bell(midi_hz(84), 0.35, tau=0.18), _at(0.02), 0.35)
    out = mix_into(out, bell(midi_hz(88), 0.35, tau=0.2), _at(0.08), 0.3)
    return with_reverb(out, _room(rng, 0.4, 0.12), 0.18)[: n_of(0.5)]


def tile_all_matched():
    """The board is clear: a harp strum over a warm low swell, crowned by a bell chord."""
    rng = _rng("tile_all_matched")
    out = np.zeros(n_of(1.1))
    for i, note in enumerate((48, 55, 60, 64, 67, 72, 76, 79)):
        out = mix_into(out, pluck(midi_hz(note), 0.9, brightness=0.8, tau=0.45), _at(0.035 * i), 0.2)
    n = n_of(0.8)
    swell = (sine(midi_hz(36), n) + 0.3 * sine(midi_hz(48), n)) * adsr(n, 0.15, 0.5) * 0.35
    out = mix_into(out, swell, 0)
    for note in (84, 88, 91):
        out = mix_into(out, bell(midi_hz(note), 0.6, tau=0.3), _at(0.32), 0.12)
    return with_reverb(out, _room(rng, 0.8, 0.26), 0.25)[: n_of(1.15)]


def tile_slot_full():
    """A clear but friendly warning: two low buzzy tones, the second lower."""
    out = np.zeros(n_of(0.6))
    for i, f in enumerate((311.0, 233.0)):
        n = n_of(0.22)
        t = np.arange(n) / SR
        ph = 2 * np.pi * f * t
        tone = np.sin(ph) + 0.5 * np.sin(3 * ph) / 3 + 0.3 * np.sin(5 * ph) / 5 + 0.25 * np.sin(2 * ph)
        tone *= 1.0 + 0.3 * np.sin(2 * np.pi * 28.0 * t)  # a slight buzz
        out = mix_into(out, lowpass(tone, 2500.0) * attack_decay(n, 0.008, 0.1), _at(0.22 * i), 0.45)
    return out


# Name -> (recipe, what it is for). The names are the ones the game asks for.
EFFECTS = {
    "btn_tap": btn_tap,
    "btn_tap_close": btn_tap_close,
    "popup_appear": popup_appear,
    "popup_appear_reward": popup_appear_reward,
    "popup_appear_win": popup_appear_win,
    "popup_appear_lose": popup_appear_lose,
    "home_scene_appear": home_scene_appear,
    "level_appear": level_appear,
    "bottom_bar_appear": bottom_bar_appear,
    "coins_added": coins_added,
    "chest_stars_open": chest_stars_open,
    "wheel_spinning": wheel_spinning,
    "wheel_win": wheel_win,
    "win_star_appear": win_star_appear,
    "tile_tap": tile_tap,
    "tile_move_to_slot": tile_move_to_slot,
    "tile_move_to_slot_finish": tile_move_to_slot_finish,
    "tile_match_3": tile_match_3,
    "tile_all_matched": tile_all_matched,
    "tile_slot_full": tile_slot_full,
}
