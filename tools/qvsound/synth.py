"""Small synthesis kit on numpy: oscillators, envelopes, filters and voices the game's sounds are made of."""
import numpy as np

SR = 44100


def n_of(seconds):
    return int(round(seconds * SR))


def times(seconds):
    return np.arange(n_of(seconds)) / SR


def midi_hz(note):
    return 440.0 * 2.0 ** ((np.asarray(note, dtype=float) - 69.0) / 12.0)


def db(x):
    return 20.0 * np.log10(max(float(x), 1e-12))


def from_db(d):
    return 10.0 ** (d / 20.0)


# ------------------------------------------------------------------ oscillators

def phase_of(freq, n):
    """Running phase (radians) of a frequency that may change per sample."""
    f = np.broadcast_to(np.asarray(freq, dtype=float), (n,))
    return 2.0 * np.pi * np.cumsum(f) / SR


def sine(freq, n, phase0=0.0):
    return np.sin(phase_of(freq, n) + phase0)


def glide(f0, f1, n, curve=1.0):
    """A frequency path from f0 to f1 (exponential in pitch; curve > 1 bends late)."""
    u = np.linspace(0.0, 1.0, n) ** curve
    return f0 * (f1 / f0) ** u


def noise(rng, n):
    return rng.uniform(-1.0, 1.0, n)


# ------------------------------------------------------------------ envelopes

def decay(n, tau):
    """exp(-t / tau) over n samples."""
    return np.exp(-np.arange(n) / SR / tau)


def attack_decay(n, attack, tau):
    t = np.arange(n) / SR
    a = np.clip(t / max(attack, 1e-4), 0.0, 1.0)
    return np.sin(a * np.pi / 2) ** 2 * np.exp(-np.maximum(t - attack, 0.0) / tau)


def adsr(n, attack, release, sustain_n=None):
    """Soft rise over attack, hold, then a cosine fall over release at the end of n samples."""
    env = np.ones(n)
    a = min(n, n_of(attack))
    if a > 0:
        env[:a] = np.sin(np.linspace(0, np.pi / 2, a)) ** 2
    r = min(n - a, n_of(release))
    if r > 0:
        env[n - r:] *= np.cos(np.linspace(0, np.pi / 2, r)) ** 2
    return env


def fade_edges(x, fade_in=0.002, fade_out=0.01):
    """Short fades so a clip starts and ends on silence (no click when it starts or is cut)."""
    x = x.copy()
    a, b = n_of(fade_in), n_of(fade_out)
    if a:
        x[:a] *= np.linspace(0.0, 1.0, a)
    if b:
        x[-b:] *= np.linspace(1.0, 0.0, b)
    return x


# ------------------------------------------------------------------ filters (frequency domain)

def _shape(n, cutoff, order, high):
    f = np.fft.rfftfreq(n, 1.0 / SR)
    r = (f / max(cutoff, 1.0)) if not high else (max(cutoff, 1.0) / np.maximum(f, 1e-3))
    return 1.0 / np.sqrt(1.0 + r ** (2 * order))


def _apply(x, shape_fn, circular):
    n = len(x)
    m = n if circular else 1 << int(np.ceil(np.log2(n + SR // 4)))
    spectrum = np.fft.rfft(x, m)
    y = np.fft.irfft(spectrum * shape_fn(m), m)
    return y[:n]


def lowpass(x, cutoff, order=2, circular=False):
    return _apply(x, lambda m: _shape(m, cutoff, order, False), circular)


def highpass(x, cutoff, order=2, circular=False):
    return _apply(x, lambda m: _shape(m, cutoff, order, True), circular)


def bandpass(x, lo, hi, order=2, circular=False):
    return _apply(x, lambda m: _shape(m, hi, order, False) * _shape(m, lo, order, True), circular)


def one_pole_sweep(x, cutoffs):
    """A one-pole low-pass whose cutoff moves per sample (for swooshes); plain loop, short clips only."""
    y = np.empty_like(x)
    k = 1.0 - np.exp(-2.0 * np.pi * np.asarray(cutoffs, dtype=float) / SR)
    acc = 0.0
    for i in range(len(x)):
        acc += k[i] * (x[i] - acc)
        y[i] = acc
    return y


def reverb_ir(rng, seconds, tau, lowcut=5000.0, predelay=0.012):
    """An impulse response: a little pre-delay, then decaying noise that darkens as it fades."""
    n = n_of(seconds)
    t = np.arange(n) / SR
    ir = noise(rng, n) * np.exp(-t / tau)
    ir = lowpass(ir, lowcut, 1)
    ir[: n_of(predelay)] = 0.0
    return ir / np.sqrt(np.sum(ir ** 2))


def convolve(x, ir, circular=False):
    n = len(x)
    m = n if circular else 1 << int(np.ceil(np.log2(n + len(ir))))
    y = np.fft.irfft(np.fft.rfft(x, m) * np.fft.rfft(ir, m), m)
    return y[:n] if circular else y[: n + len(ir) - 1]


def with_reverb(x, ir, wet):
    """Dry plus wet; the result is longer by the reverb tail."""
    y = convolve(x, ir)
    out = y * wet
    out[: len(x)] += x * (1.0 - wet)
    return out


# ------------------------------------------------------------------ voices

def pluck(freq, seconds, brightness=1.0, tau=0.6, harmonics=8):
    """A plucked string made of harmonics whose upper partials die first."""
    n = n_of(seconds)
    t = np.arange(n) / SR
    out = np.zeros(n)
    ph = phase_of(freq, n)
    for k in range(1, harmonics + 1):
        if freq * k > SR * 0.45:
            break
        amp = (1.0 / k ** (1.6 - 0.5 * brightness))
        out += amp * np.sin(k * ph) * np.exp(-t * (1.0 / tau + 2.2 * (k - 1) / brightness))
    # A soft pick: the first few milliseconds rise, so the note has no hard click.
    out *= np.clip(t / 0.004, 0.0, 1.0)
    return out


def bell(freq, seconds, tau=0.5, partials=((1.0, 1.0), (2.0, 0.5), (2.76, 0.35), (5.4, 0.2), (8.93, 0.1))):
    """A small bell or glockenspiel: inharmonic partials, higher ones shorter."""
    n = n_of(seconds)
    t = np.arange(n) / SR
    out = np.zeros(n)
    for ratio, amp in partials:
        f = freq * ratio
        if f > SR * 0.45:
            continue
        out += amp * np.sin(2 * np.pi * f * t) * np.exp(-t / (tau / ratio ** 0.5))
    return out * np.clip(t / 0.002, 0.0, 1.0)


def soft_tone(freq, n, harmonics=6, rolloff=2.0, detune=0.0):
    """A round, organ-like tone (pads and bass)."""
    ph = phase_of(freq * (1.0 + detune), n)
    out = np.zeros(n)
    for k in range(1, harmonics + 1):
        out += np.sin(k * ph) / k ** rolloff
    return out


def brass(freq, seconds, attack=0.03, tau=0.5):
    """A bright horn-like note for fanfares: saw harmonics behind a rising filter."""
    n = n_of(seconds)
    t = np.arange(n) / SR
    ph = phase_of(freq * (1.0 + 0.003 * np.sin(2 * np.pi * 5.5 * t)), n)
    out = np.zeros(n)
    open_ = np.clip(t / (attack * 3), 0.0, 1.0)
    for k in range(1, 12):
        if freq * k > SR * 0.45:
            break
        out += np.sin(k * ph) / k * np.clip(open_ * 1.4 - (k - 1) * 0.1, 0.0, 1.0)
    return out * attack_decay(n, attack, tau)


def mix_into(buf, x, at, gain=1.0):
    """Adds x into buf from sample `at`, growing buf when needed; returns the buffer."""
    end = at + len(x)
    if end > len(buf):
        buf = np.concatenate([buf, np.zeros(end - len(buf))])
    buf[at:end] += gain * x
    return buf
