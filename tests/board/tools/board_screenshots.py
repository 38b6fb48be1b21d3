#!/usr/bin/env python3
"""Screenshots of levels in the middle of play, for looking at the board (not part of the tests).

  tests/board/tools/board_screenshots.py OUT_DIR [LEVEL ...] [--size 540x960] [--seed 7]

For each level: one run reads the dealt board from the dump, a second run with the same seed plays
a few free tiles of different kinds into the tray, presses one more free tile (so it shows lifted)
and takes the screenshot. Needs build/quorvel; run it under Xvfb or headless."""
import json, os, subprocess, sys, tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
GAME = os.path.join(ROOT, "build", "quorvel")


def run(level, size, seed, script, data):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(script)
        path = f.name
    try:
        r = subprocess.run([GAME, "--headless", "--data-dir", data, "--seed", str(seed), "--size", size,
                            "--level", str(level), "--script", path], capture_output=True, text=True, timeout=120)
    finally:
        os.unlink(path)
    if r.returncode != 0:
        sys.exit(f"level {level}: quorvel exited {r.returncode}\n{r.stderr[-2000:]}")
    return r


def main():
    args = [a for a in sys.argv[1:]]
    size, seed = "540x960", 7
    if "--size" in args:
        i = args.index("--size"); size = args[i + 1]; del args[i:i + 2]
    if "--seed" in args:
        i = args.index("--seed"); seed = int(args[i + 1]); del args[i:i + 2]
    out = args[0]
    levels = [int(a) for a in args[1:]] or [1, 30, 500, 2730]
    os.makedirs(out, exist_ok=True)
    for level in levels:
        with tempfile.TemporaryDirectory() as data:
            dump = os.path.join(data, "board.json")
            run(level, size, seed, f"wait 1.6\ndump {dump}\nquit\n", data)
            board = json.load(open(dump))["board"]
        free = [t for t in board["tiles"] if t["interactable"]]
        # Tutorial tiles first (they match as a triple), then free tiles of kinds not yet taken.
        taps, kinds = [t for t in free if t["tutorial"]], set()
        for t in free:
            if len(taps) >= (5 if any(x["tutorial"] for x in free) else 3):
                break
            if not t["tutorial"] and t["kind"] not in kinds:
                taps.append(t); kinds.add(t["kind"])
        lift = next((t for t in reversed(free) if t not in taps and t["kind"] not in kinds), None)
        script = "wait 1.6\n" + "".join(f"tap-tile {t['index']}\nwait 0.15\n" for t in taps) + "wait 0.6\n"
        if lift:
            script += f"pointer down {lift['screen'][0]} {lift['screen'][1]}\nwait 0.2\n"
        png = os.path.join(out, f"level{level}_{size}.png")
        with tempfile.TemporaryDirectory() as data:
            run(level, size, seed, script + f"screenshot {png}\nquit\n", data)
        print(png)


if __name__ == "__main__":
    main()
