"""Makes the game's sounds: synthesises, levels, encodes to Ogg Vorbis, checks the decoded files, writes docs/sounds.md.

    python3 -m tools.qvsound                 # every sound
    python3 -m tools.qvsound tile_tap btn_tap
    python3 -m tools.qvsound --check         # only check the committed files
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import wave
import zlib

try:
    import numpy as np
except ImportError:
    # A python of its own (pyenv, venv) may lack numpy; Debian's python3-numpy is what setup_tools.sh installs.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", "-m", "tools.qvsound"] + sys.argv[1:])
    sys.exit("qvsound: numpy is missing (run tools/setup_tools.sh)")

from . import effects, music
from .synth import SR, db, fade_edges, from_db

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SOUNDS = os.path.join(ROOT, "assets", "Resources", "Sounds")
DOC = os.path.join(ROOT, "docs", "sounds.md")

# Levels. Effects share one loudness so none jumps out; the music sits below them.
EFFECT_RMS_DB = -18.0
MUSIC_RMS_DB = -21.0
SOURCE_PEAK_DB = -3.0      # before encoding; the codec may overshoot a little
MAX_PEAK_DB = -1.0         # what the decoded file must stay under
MAX_DC = 0.002
QUALITY = {"effect": "4", "music": "4"}

MUSIC_NAME = "bg_music"


# ------------------------------------------------------------------ measures

def gated_rms(x, window=0.02, gate_db=30.0):
    """RMS over the sounding part: 20 ms windows within 30 dB of the loudest one."""
    mono = x if x.ndim == 1 else x.mean(axis=0)
    w = int(SR * window)
    n = max(1, len(mono) // w)
    frames = mono[: n * w].reshape(n, w) if len(mono) >= w else mono.reshape(1, -1)
    p = np.mean(frames ** 2, axis=1)
    keep = p >= p.max() * from_db(-gate_db) ** 2
    return float(np.sqrt(np.mean(p[keep])))


def peak(x):
    return float(np.max(np.abs(x)))


def loop_jump(x):
    """How far the last sample is from the first, against the signal's own sample-to-sample steps."""
    x2 = np.atleast_2d(x)
    jump = float(np.max(np.abs(x2[:, -1] - x2[:, 0])))
    steps = np.abs(np.diff(x2, axis=1))
    return jump, float(np.percentile(steps, 99.0))


def level(x, rms_db):
    x = x - (x.mean(axis=-1, keepdims=True) if x.ndim > 1 else x.mean())
    g = from_db(rms_db) / max(gated_rms(x), 1e-9)
    x = x * g
    limit = from_db(SOURCE_PEAK_DB)
    if peak(x) > limit:
        x = x * (limit / peak(x))
    return x


# ------------------------------------------------------------------ files

def write_wav(path, x):
    x2 = np.atleast_2d(x)
    pcm = np.clip(np.round(x2.T * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(x2.shape[0])
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(pcm.tobytes())


def read_wav(path):
    with wave.open(path, "rb") as w:
        ch, n = w.getnchannels(), w.getnframes()
        data = np.frombuffer(w.readframes(n), dtype="<i2").astype(float) / 32768.0
        rate = w.getframerate()
    return data.reshape(-1, ch).T, rate


def encode(name, x, kind, out_path, tmp):
    wav = os.path.join(tmp, name + ".wav")
    write_wav(wav, x)
    serial = str(zlib.crc32(name.encode()) & 0x7FFFFFFF)  # fixed stream serial: reruns give the same bytes
    subprocess.run(["oggenc", "-Q", "-q", QUALITY[kind], "-s", serial, "--discard-comments",
                    "-c", "title=" + name, "-o", out_path, wav], check=True)


def decode(path, tmp):
    wav = os.path.join(tmp, "decoded.wav")
    subprocess.run(["oggdec", "-Q", "-o", wav, path], check=True)
    x, rate = read_wav(wav)
    os.remove(wav)
    return x, rate


# ------------------------------------------------------------------ checks

def check(name, path, tmp, expect_len=None):
    """Measures a finished file; returns (facts, problems)."""
    x, rate = decode(path, tmp)
    facts = {"name": name, "seconds": x.shape[1] / rate, "peak_db": db(peak(x)), "rms_db": db(gated_rms(x)),
             "channels": x.shape[0], "bytes": os.path.getsize(path)}
    problems = []
    if rate != SR:
        problems.append("sample rate %d" % rate)
    if facts["peak_db"] >= MAX_PEAK_DB:
        problems.append("peak %.2f dBFS is not below %.1f dBFS" % (facts["peak_db"], MAX_PEAK_DB))
    dc = float(np.max(np.abs(x.mean(axis=1))))
    facts["dc"] = dc
    if dc > MAX_DC:
        problems.append("DC offset %.4f" % dc)
    if name == MUSIC_NAME:
        jump, typical = loop_jump(x)
        facts["loop_jump"], facts["loop_step_p99"] = jump, typical
        if jump > typical:
            problems.append("loop point jumps %.4f (99%% of steps are below %.4f)" % (jump, typical))
        if expect_len is not None and x.shape[1] != expect_len:
            problems.append("loop is %d samples, made %d" % (x.shape[1], expect_len))
        if facts["seconds"] < 60.0:
            problems.append("music shorter than a minute")
    else:
        # An effect starts and ends in silence, so cutting or starting it cannot click.
        edge = max(abs(x[:, 0]).max(), abs(x[:, -1]).max())
        if edge > 0.01:
            problems.append("does not start and end on silence (%.3f)" % edge)
    return facts, problems


def spectrum_profile(x):
    """A coarse loudness-free fingerprint: energy in 24 log-spaced bands."""
    mono = x if x.ndim == 1 else x.mean(axis=0)
    mag = np.abs(np.fft.rfft(mono, 1 << 16))
    f = np.fft.rfftfreq(1 << 16, 1.0 / SR)
    edges = np.geomspace(60.0, 16000.0, 25)
    bands = np.array([mag[(f >= a) & (f < b)].sum() for a, b in zip(edges, edges[1:])])
    return bands / max(np.linalg.norm(bands), 1e-12)


def too_alike(profiles):
    """Pairs of effects whose band profiles and lengths are nearly the same (they would sound alike)."""
    out = []
    names = sorted(profiles)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            (pa, la), (pb, lb) = profiles[a], profiles[b]
            if float(np.dot(pa, pb)) > 0.97 and abs(la - lb) < 0.1:
                out.append((a, b))
    return out


def make(name, tmp):
    if name == MUSIC_NAME:
        x, kind, target = music.render(), "music", MUSIC_RMS_DB
    else:
        x, kind, target = effects.EFFECTS[name](), "effect", EFFECT_RMS_DB
        x = fade_edges(x - x.mean())
    x = level(x, target)
    if kind == "effect":
        # A breath of silence on both ends keeps the codec's smear off the first and last samples; the
        # longer tail is what a resampling player may drop at the end, so only silence is lost.
        x = np.concatenate([np.zeros(int(SR * 0.002)), fade_edges(x), np.zeros(int(SR * 0.02))])
    source_problems = []
    if kind == "music":
        # Before the codec adds its noise the seam must be as smooth as the samples around it.
        seam = np.abs(x[:, 0] - x[:, -1]).max()
        near = max(np.abs(np.diff(x[:, :4])).max(), np.abs(np.diff(x[:, -4:])).max())
        if seam > 2.0 * near + 1e-4:
            source_problems.append("synthesised loop seam %.4f against neighbouring steps %.4f" % (seam, near))
    out = os.path.join(SOUNDS, name + ".ogg")
    for _ in range(4):
        encode(name, x, kind, out, tmp)
        facts, problems = check(name, out, tmp, x.shape[-1] if kind == "music" else None)
        over = facts["peak_db"] - (MAX_PEAK_DB - 0.3)
        if over <= 0:
            break
        x = x * from_db(-over - 0.2)  # the codec overshot; take it down and encode again
    return facts, source_problems + problems


# ------------------------------------------------------------------ docs

DOC_HEAD = """# Sounds

The game's sounds, made by `python3 -m tools.qvsound` (numpy synthesis, Ogg Vorbis via `oggenc`;
fixed seeds and stream serials, so a rerun writes the same files). Files live in
`assets/Resources/Sounds/<name>.ogg`, 44.1 kHz; effects are mono, the music stereo.

Levels: every effect is brought to the same loudness ({eff:.0f} dBFS RMS over its sounding part, 20 ms
windows within 30 dB of the loudest), then held under {src:.0f} dBFS sample peak; the music sits at
{mus:.0f} dBFS RMS. The tool decodes every file again and checks: peak below {mx:.0f} dBFS, no DC
offset, effects start and end on silence, and the music's last sample meets its first (the
loop is rendered on a circle, tails and reverb wrap around), and no two effects share nearly the same
spectrum and length (they would sound alike). `--check` runs only these checks.

Short effects whose RMS would push the peak over the limit are quieter than the target; their RMS is
listed as measured.

| sound | length (s) | peak (dBFS) | RMS (dBFS) | channels | what it is |
|---|---:|---:|---:|---:|---|
"""


def describe(name):
    if name == MUSIC_NAME:
        return ("Background loop, %d bars at %d BPM: pads on a C-major progression, plucked pentatonic melody, "
                "soft bass, shaker, kick and rim; seamless loop." % (music.BARS, music.BPM))
    return (effects.EFFECTS[name].__doc__ or "").strip()


def write_doc(rows):
    text = DOC_HEAD.format(eff=EFFECT_RMS_DB, src=SOURCE_PEAK_DB, mus=MUSIC_RMS_DB, mx=MAX_PEAK_DB)
    for f in rows:
        text += "| %s | %.3f | %.2f | %.1f | %d | %s |\n" % (f["name"], f["seconds"], f["peak_db"], f["rms_db"],
                                                            f["channels"], describe(f["name"]))
    os.makedirs(os.path.dirname(DOC), exist_ok=True)
    with open(DOC, "w") as fh:
        fh.write(text)


def all_names():
    return [MUSIC_NAME] + list(effects.EFFECTS)


def main(argv):
    ap = argparse.ArgumentParser(prog="qvsound")
    ap.add_argument("names", nargs="*", help="sounds to make (default: all)")
    ap.add_argument("--check", action="store_true", help="only check the existing files")
    args = ap.parse_args(argv)
    for tool in ("oggenc", "oggdec"):
        if shutil.which(tool) is None:
            sys.exit("qvsound: %s is missing (run tools/setup_tools.sh)" % tool)
    unknown = [n for n in args.names if n not in all_names()]
    if unknown:
        sys.exit("qvsound: unknown sound(s): " + ", ".join(unknown))
    names = args.names or all_names()
    os.makedirs(SOUNDS, exist_ok=True)
    failed = False
    rows = {}
    profiles = {}
    with tempfile.TemporaryDirectory(prefix="qvsound") as tmp:
        for name in names:
            path = os.path.join(SOUNDS, name + ".ogg")
            if args.check:
                if not os.path.exists(path):
                    print("qvsound: %s: missing" % name)
                    failed = True
                    continue
                facts, problems = check(name, path, tmp, music.LENGTH if name == MUSIC_NAME else None)
            else:
                facts, problems = make(name, tmp)
            rows[name] = facts
            if name != MUSIC_NAME:
                profiles[name] = (spectrum_profile(decode(path, tmp)[0]), facts["seconds"])
            status = "ok" if not problems else "FAIL: " + "; ".join(problems)
            print("qvsound: %-26s %6.3f s  peak %6.2f dBFS  rms %6.1f dBFS  %s"
                  % (name, facts["seconds"], facts["peak_db"], facts["rms_db"], status))
            failed = failed or bool(problems)
        for a, b in too_alike(profiles):
            print("qvsound: %s and %s sound too much alike" % (a, b))
            failed = True
        # The table always lists every sound; ones not remade this run are measured from their files.
        if not args.check:
            for name in all_names():
                path = os.path.join(SOUNDS, name + ".ogg")
                if name not in rows and os.path.exists(path):
                    rows[name], _ = check(name, path, tmp, music.LENGTH if name == MUSIC_NAME else None)
            write_doc([rows[n] for n in all_names() if n in rows])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
