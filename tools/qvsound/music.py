"""The background music: a gentle 64 s loop (pads, plucked melody, soft bass, light percussion).

Everything is rendered on a circle of exactly one loop: a note's tail that runs past the end wraps
to the start, and filters and reverb are applied circularly, so the last sample leads straight into
the first and the loop point cannot click.
"""
import random

import numpy as np

from .synth import SR, adsr, attack_decay, bandpass, convolve, decay, glide, highpass, lowpass, midi_hz, noise, pluck, \
    reverb_ir, sine, soft_tone

BPM = 90
BEAT = SR * 60 // BPM          # 29400 samples: every beat starts on a whole sample
BAR = BEAT * 4
BARS = 24
LENGTH = BAR * BARS            # 64 s

# Pitch classes of the chords, one per bar (C major; three eight-bar sections).
C, D, E, F, G, A, B = 0, 2, 4, 5, 7, 9, 11
CMAJ7, AM7, FMAJ7, G6, EM7, DM7, GSUS = (C, E, G, B), (A, C, E, G), (F, A, C, E), (G, B, D, E), (E, G, B, D), \
    (D, F, A, C), (G, C, D, F)
PROGRESSION = [
    CMAJ7, AM7, FMAJ7, G6, CMAJ7, EM7, FMAJ7, GSUS,
    FMAJ7, G6, EM7, AM7, DM7, EM7, FMAJ7, GSUS,
    AM7, FMAJ7, CMAJ7, G6, AM7, FMAJ7, DM7, GSUS,
]
SCALE = (C, D, E, G, A)  # melody walks on the pentatonic scale, lands on chord tones

# Two-bar rhythms of the melody: (start in beats, length in beats).
RHYTHMS = [
    [(0, 1.5), (1.5, 0.5), (2, 1), (3, 1), (4, 2), (6, 2)],
    [(0, 1), (1, 1), (2, 0.5), (2.5, 1.5), (4, 3)],
    [(0.5, 0.5), (1, 1), (2, 2), (4, 1), (5, 1), (6, 2)],
    [(0, 3), (3, 1), (4, 4)],
    [(0, 0.5), (0.5, 0.5), (1, 1), (2, 1), (3, 1), (4, 1.5), (5.5, 0.5), (6, 2)],
]
# Which rhythm each two-bar phrase uses (None = rest), section by section; repeats give the tune a shape.
PHRASES = [0, 1, 0, 3,   4, 2, 4, 3,   0, None, 1, 3]


def _chord_notes(pcs, lo, hi):
    """Each pitch class placed once inside [lo, hi)."""
    out = []
    for pc in pcs:
        n = lo + ((pc - lo) % 12)
        out.append(n if n < hi else n - 12)
    return sorted(out)


def _add(buf, x, at):
    """Adds x into the circular buffer from sample `at`."""
    idx = (at + np.arange(len(x))) % LENGTH
    buf[idx] += x


def _pads(rng):
    left, right = np.zeros(LENGTH), np.zeros(LENGTH)
    tail = int(SR * 1.2)
    for bar, pcs in enumerate(PROGRESSION):
        n = BAR + tail
        env = adsr(n, 0.7, 1.4)
        for note in _chord_notes(pcs, 55, 67):
            f = midi_hz(note)
            wob = 1.0 + 0.0015 * np.sin(2 * np.pi * rng.uniform(0.15, 0.3) * np.arange(n) / SR + rng.uniform(0, 6.28))
            lv = soft_tone(f * wob, n, 6, 1.8, -0.0012) * env
            rv = soft_tone(f * wob, n, 6, 1.8, +0.0012) * env
            _add(left, lv, bar * BAR)
            _add(right, rv, bar * BAR)
    return lowpass(left, 1600.0, 2, circular=True), lowpass(right, 1600.0, 2, circular=True)


def _bass():
    out = np.zeros(LENGTH)
    for bar, pcs in enumerate(PROGRESSION):
        root = _chord_notes(pcs[:1], 36, 48)[0]
        fifth = root + 7
        for beat, note, vel in ((0, root, 1.0), (2.5, fifth if bar % 2 else root, 0.6)):
            n = int(BEAT * 1.6)
            tone = soft_tone(midi_hz(note), n, 3, 2.5) * attack_decay(n, 0.02, 0.45)
            _add(out, tone * vel, bar * BAR + int(beat * BEAT))
    return lowpass(out, 500.0, 2, circular=True)


def _melody(r):
    out_l, out_r = np.zeros(LENGTH), np.zeros(LENGTH)
    scale_notes = [n for n in range(60, 90) if n % 12 in SCALE]
    prev = 76
    for p, rhythm_i in enumerate(PHRASES):
        if rhythm_i is None:
            continue
        for start, length in RHYTHMS[rhythm_i]:
            bar = 2 * p + int(start // 4)
            chord = PROGRESSION[bar]
            strong = float(start).is_integer() and int(start) % 2 == 0
            if strong:
                choices = [n for n in range(67, 86) if n % 12 in chord]
            else:
                i = min(range(len(scale_notes)), key=lambda k: abs(scale_notes[k] - prev))
                choices = [scale_notes[j] for j in (i - 2, i - 1, i + 1, i + 2) if 0 <= j < len(scale_notes)]
                choices = [n for n in choices if 67 <= n <= 86]
            # Prefer small steps; a long last note of a phrase settles on a chord tone.
            choices.sort(key=lambda n: abs(n - prev))
            note = choices[0] if r.random() < 0.45 else r.choice(choices[:3])
            prev = note
            seconds = length * BEAT / SR + 0.8
            tone = pluck(midi_hz(note), seconds, brightness=0.9, tau=0.55 + 0.15 * length) * 0.55
            tone += 0.12 * sine(midi_hz(note + 12), len(tone)) * decay(len(tone), 0.25)
            at = int(2 * p * BAR + start * BEAT)
            pan = 0.5 + 0.15 * np.sin(p * 1.7)
            _add(out_l, tone * (1.0 - pan) * 2, at)
            _add(out_r, tone * pan * 2, at)
    return out_l, out_r


def _arpeggio():
    """Quiet eighth-note arpeggio in the middle section, for motion without busyness."""
    out = np.zeros(LENGTH)
    for bar in range(8, 16):
        notes = _chord_notes(PROGRESSION[bar], 64, 76)
        order = [0, 1, 2, 3, 2, 1, 0, 1]
        for k, i in enumerate(order):
            tone = pluck(midi_hz(notes[i % len(notes)]), 0.6, brightness=0.6, tau=0.3)
            fade = 0.6 + 0.4 * np.sin(np.pi * (bar - 8 + k / 8) / 8)
            _add(out, tone * 0.18 * fade, bar * BAR + k * BEAT // 2)
    return out


def _drums(rng):
    out = np.zeros(LENGTH)
    kick_n = int(SR * 0.35)
    kick = sine(glide(110.0, 45.0, kick_n, 0.4), kick_n) * attack_decay(kick_n, 0.003, 0.12)
    shaker_n = int(SR * 0.08)
    rim_n = int(SR * 0.06)
    for bar in range(BARS):
        section = bar // 8
        for eighth in range(8):
            at = bar * BAR + eighth * BEAT // 2
            if section > 0 and eighth in (0, 4) or section == 0 and eighth == 0 and bar % 2 == 0:
                _add(out, kick * (0.55 if eighth == 0 else 0.4), at)
            if section > 0 or eighth % 2 == 1:
                accent = 1.0 if eighth % 2 == 1 else 0.55
                sh = highpass(noise(rng, shaker_n), 6000.0) * attack_decay(shaker_n, 0.01, 0.018)
                _add(out, sh * 0.09 * accent, at)
            if section > 0 and eighth in (2, 6):
                rim = bandpass(noise(rng, rim_n), 1200.0, 5000.0) * decay(rim_n, 0.01) + \
                    0.5 * sine(1700.0, rim_n) * decay(rim_n, 0.008)
                _add(out, rim * 0.1, at)
    return out


def render():
    """The loop as a (2, LENGTH) float array, not yet normalised."""
    rng = np.random.default_rng(9021)
    r = random.Random(9021)
    pad_l, pad_r = _pads(rng)
    bass = _bass()
    mel_l, mel_r = _melody(r)
    arp = _arpeggio()
    drums = _drums(rng)

    # Levels: the melody leads, pads and bass sit about 3 dB under it, arpeggio and drums further back.
    pad, bass_gain = 0.06, 0.36
    left = pad * pad_l + bass_gain * bass + 0.5 * mel_l + 0.8 * arp + drums
    right = pad * pad_r + bass_gain * bass + 0.5 * mel_r + 0.8 * arp + drums
    # A soft hall on pads and melody, circular so the tail at the end sounds over the start.
    ir_l = reverb_ir(rng, 2.2, 0.55, lowcut=4500.0, predelay=0.02)
    ir_r = reverb_ir(rng, 2.2, 0.55, lowcut=4500.0, predelay=0.023)
    ir_l = np.pad(ir_l, (0, LENGTH - len(ir_l)))
    ir_r = np.pad(ir_r, (0, LENGTH - len(ir_r)))
    wet_src_l = pad * pad_l + 0.5 * mel_l + 0.8 * arp
    wet_src_r = pad * pad_r + 0.5 * mel_r + 0.8 * arp
    left = left + 0.35 * convolve(wet_src_l, ir_l, circular=True)
    right = right + 0.35 * convolve(wet_src_r, ir_r, circular=True)
    out = np.stack([left, right])
    out = highpass(out[0], 30.0, 2, circular=True), highpass(out[1], 30.0, 2, circular=True)
    return np.stack(out)
