#!/usr/bin/env python3
"""Drives the built game headless through its automation (`quorvel --script -`), the way a player's
finger would: a small bot reads each dump, taps free tiles towards triples, answers popups and moves
on level after level. Two uses:

  qvplay.py soak --levels 300 [--csv FILE] [--plot FILE.png]   long play; memory and frame time sampled
  qvplay.py kill --rounds 40                                   SIGKILL at random moments, then restart

The soak fails when memory or frame time grows beyond its bound; the kill run fails when anything the
player was shown as theirs went backwards, or something was credited twice, after a restart.
"""
import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Game:
    """One running game process with a command pipe and a dump reader."""

    def __init__(self, binary, data_dir, seed, extra=()):
        self.proc = subprocess.Popen(
            [binary, "--headless", "--data-dir", data_dir, "--seed", str(seed), "--script", "-", *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(self, *lines):
        self.proc.stdin.write("".join(line + "\n" for line in lines))
        self.proc.stdin.flush()

    def ask(self, *commands):
        """Sends the commands; the last one writes a JSON line, which is read and returned."""
        self.send(*commands)
        line = self.proc.stdout.readline()
        if not line:
            raise EOFError("the game ended (exit %s)" % self.proc.poll())
        return json.loads(line)

    def dump(self, *before):
        """Sends the commands, then `dump`; the state after them."""
        return self.ask(*before, "dump")

    def stats(self, *before):
        """Sends the commands, then `stats`: the game's heap and cache figures and its frame work."""
        return self.ask(*before, "stats")

    def rss_kb(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def kill(self):
        self.proc.kill()
        self.proc.wait()

    def quit(self):
        try:
            self.send("quit")
            self.proc.stdin.close()
        except (BrokenPipeError, ValueError):
            pass
        return self.proc.wait(timeout=30)


def active_names(dump):
    """Names of every active object (scene and persistent), as `tap` finds them."""
    names = set()

    def walk(o):
        if not o.get("active", True):
            return
        names.add(o.get("name"))
        for c in o.get("children", []):
            walk(c)

    for o in dump.get("objects", []) + dump.get("persistent", []):
        walk(o)
    return names


def count_objects(dump):
    n = 0

    def walk(o):
        nonlocal n
        n += 1
        for c in o.get("children", []):
            walk(c)

    for o in dump.get("objects", []) + dump.get("persistent", []):
        walk(o)
    return n


# Popup buttons in the order a player who wants to keep playing presses them.
POPUP_BUTTONS = ["btnAccept", "btnChestBoxRewardCollect", "btnCollect", "btnContinue", "btnOk", "btnGotIt", "btnClose",
                 "btnCloseOutOfBox", "btnRestart", "btnPlay"]
REVIVE_COINS = 300


def choose_tile(board):
    """A free tile: a tutorial tile first, then the kind closest to a triple in the tray."""
    tiles = board.get("tiles", [])
    free = [t for t in tiles if t.get("place") == "floor" and t.get("interactable") and t.get("state") == "Floor"]
    if not free:
        return None
    tutorial = [t for t in free if t.get("tutorial")]
    if tutorial:
        return tutorial[0]["index"]
    in_tray = {}
    for t in tiles:
        if t.get("place") == "tray":
            in_tray[t["kind"]] = in_tray.get(t["kind"], 0) + 1
    free_of = {}
    for t in free:
        free_of[t["kind"]] = free_of.get(t["kind"], 0) + 1
    tray_count = sum(in_tray.values())

    def score(t):
        k = t["kind"]
        have = in_tray.get(k, 0)
        completes = have + free_of[k] >= 3
        # Finish a triple, then start one that the free tiles can finish, then anything; fewer covers first.
        return (have == 2, completes and tray_count + (3 - have) <= 7, have, free_of[k], -t.get("covering", 0))

    return max(free, key=score)["index"]


def completes_now(board):
    """Whether a free tile finishes a triple with two of its kind in the tray."""
    tiles = board.get("tiles", [])
    in_tray = {}
    for t in tiles:
        if t.get("place") == "tray":
            in_tray[t["kind"]] = in_tray.get(t["kind"], 0) + 1
    return any(t.get("place") == "floor" and t.get("interactable") and in_tray.get(t["kind"], 0) == 2 for t in tiles)


class Bot:
    """One move at a time from the dump: popups first, then the board."""

    def __init__(self, rng, use_helps=True):
        self.rng = rng
        self.use_helps = use_helps
        self.moves = 0
        self.last_help = -10
        self.tried_ad = False

    def next_commands(self, dump):
        names = active_names(dump)
        if "btnAdClose" in names:  # a full-screen ad over everything: closed as soon as it may be
            return ["tap btnAdClose", "wait 1"]
        showing = dump.get("popups", {}).get("showing", [])
        board = dump.get("board", {})
        if showing or not board.get("loaded"):
            if "txtTapToOpen" in names and "clipChestStar" in names:  # the chest opens on a tap
                return ["tap clipChestStar", "wait 1.5"]
            coins = (dump.get("player", {}).get("myData") or {}).get("coins", 0)
            if "btnContinueWithCoin" in names and coins >= REVIVE_COINS:  # the revive, while it is affordable
                return ["tap btnContinueWithCoin", "wait 1"]
            if "btnContinueAd" in names and not self.tried_ad:  # else the revive for a video, once (offline: no ad)
                self.tried_ad = True
                return ["tap btnContinueAd", "wait 2"]
            for b in POPUP_BUTTONS:
                if b in names:
                    return ["tap " + b, "wait 1"]
            # A popup this bot does not know: its first button that collects, closes or goes on.
            board_buttons = {"btnBuyCoins", "btnHint", "btnPause", "btnPiggyBank", "btnRemoveAd", "btnShuffle", "btnUndo"}
            for n in sorted(n for n in names if n and n.startswith("btn") and n not in board_buttons):
                if any(w in n for w in ("Collect", "Close", "Continue", "Ok", "Next", "Claim")) and "Ad" not in n:
                    return ["tap " + n, "wait 1"]
            return ["wait 0.5"]
        self.tried_ad = False
        if board.get("gameState") != "Playing" or board.get("blocker"):
            return ["wait 0.3"]
        tray = board.get("tray", 0)
        tray = len(tray) if isinstance(tray, list) else tray
        helps = dump.get("player", {}).get("helps", {})
        buttons = board.get("helpButtons", {})
        usable = lambda h: self.use_helps and buttons.get(h, "locked") != "locked" and self.moves > self.last_help + 2
        if tray >= 4 and helps.get("hint", 0) > 0 and usable("hint") and not completes_now(board):
            self.last_help = self.moves
            return ["tap btnHint", "wait 1"]
        if tray >= 4 and helps.get("shuffle", 0) > 0 and usable("shuffle") and not completes_now(board):
            self.last_help = self.moves
            return ["tap btnShuffle", "wait 1"]
        if tray >= 5 and helps.get("undo", 0) > 0 and usable("undo") and self.rng.random() < 0.3:
            self.last_help = self.moves
            return ["tap btnUndo", "wait 0.4"]
        tile = choose_tile(board)
        if tile is None:
            return ["wait 0.3"]
        self.moves += 1
        return ["tap-tile %d" % tile, "wait 0.35"]


def shown(dump):
    """What the player sees as theirs: coins, level, helps, stars per level."""
    p = dump.get("player", {})
    my = p.get("myData") or {}
    return {
        "coins": my.get("coins", 0),
        "level": my.get("level", 0),
        "helps": dict(p.get("helps", {})),
        "stars": {l["level"]: l["stars"] for l in p.get("levels", [])},
        "totalStars": p.get("totalStars", 0),
    }


def game_binary(args):
    return args.game or os.path.join(ROOT, "build", "quorvel")


# ---- soak -------------------------------------------------------------------------------------

def soak(args):
    data = tempfile.mkdtemp(prefix="qv-soak-")
    rng = random.Random(args.seed)
    game = Game(game_binary(args), data, args.seed)
    bot = Bot(rng)
    samples = []  # (levels done, rss MiB, objects, ms per frame, heap in use MiB)
    start_level = None
    level = 0
    steps = 0
    level_of_steps, level_steps = None, 0
    t0 = time.time()
    try:
        game.send("network off")
        dump = game.dump("wait 1")
        start_level = shown(dump)["level"]
        next_sample = 0
        while True:
            level = shown(dump)["level"]
            done = level - start_level
            if done >= next_sample:
                # Frame time: the game's own measure of its work on 240 frames of the board as it
                # stands (step and draw; the pipe and the bot's thinking are not in it).
                game.stats()
                st = game.stats("frames 240")
                ms = st.get("frames", {}).get("workMs", 0.0)
                mem = st.get("memory", {})
                dump = game.dump()
                heap = mem.get("heapInUseKiB", 0) / 1024
                samples.append((done, game.rss_kb() / 1024, count_objects(dump), ms, heap))
                print("levels %4d  rss %7.1f MiB  heap %6.1f MiB of %6.1f (text runs %5.1f MiB, %d textures)  "
                      "objects %5d  frame %.3f ms  (%.0f s)" %
                      (done, samples[-1][1], heap, mem.get("heapFromSystemKiB", 0) / 1024,
                       mem.get("textRunCacheKiB", 0) / 1024, mem.get("textures", 0), samples[-1][2], ms,
                       time.time() - t0), flush=True)
                next_sample += args.sample_every
            if done >= args.levels:
                break
            # A trip home now and then: a scene change away from the board and back.
            if args.home_every and done and done % args.home_every == 0 and steps % 400 == 0:
                names = active_names(dump)
                if "btnPause" in names and not dump.get("popups", {}).get("showing"):
                    dump = game.dump("tap btnPause", "wait 1")
                    if "btnHome" in active_names(dump):
                        dump = game.dump("tap btnHome", "wait 2")
            dump = game.dump(*bot.next_commands(dump))
            steps += 1
            # Stuck is many steps on one level (hard levels take a few thousand with their retries),
            # not many steps in all.
            if level != level_of_steps:
                level_of_steps, level_steps = level, 0
            level_steps += 1
            if level_steps > 20000:
                raise RuntimeError("no progress: level %d after %d steps on it" % (level, level_steps))
        code = game.quit()
    except (RuntimeError, EOFError, ValueError) as e:
        # What was sampled so far is still written out and judged; the run fails.
        print("soak stopped: %s" % e)
        code = "stopped (%s)" % e
    finally:
        if game.proc.poll() is None:
            game.kill()
        shutil.rmtree(data, ignore_errors=True)

    if args.csv:
        with open(args.csv, "w") as f:
            f.write("levels,rss_mib,objects,frame_ms,heap_mib\n")
            for s in samples:
                f.write("%d,%.2f,%d,%.4f,%.2f\n" % s)
    print("soak: %d levels in %.0f s, %d moves (exit %s)" % (level - (start_level or 0), time.time() - t0, bot.moves, code))
    return judge(samples, args, code)


def judge(samples, args, code=0):
    """The soak's verdict on its samples: plot, figures and the bounds."""
    if args.plot:
        plot(samples, args.plot)
    print("samples (levels:RSS/objects/ms per frame/heap in use): " +
          ", ".join("%d:%.0fMiB/%d/%.3fms/%.0fMiB" % s for s in samples))
    # Growth over the second half of the run: by then every bounded cache (text runs up to 16 MiB,
    # measured widths, textures of the theme) has filled, so what still grows is a leak.
    half = samples[len(samples) // 2:] if len(samples) >= 4 else samples
    q = max(1, len(half) // 4)
    first, last = half[:q], half[-q:]
    avg = lambda xs, i: sum(x[i] for x in xs) / len(xs)
    rss_growth = avg(last, 1) - avg(first, 1)
    obj_growth = avg(last, 2) - avg(first, 2)
    frame_ratio = avg(last, 3) / max(avg(first, 3), 1e-6)
    peak_rss = max(s[1] for s in samples)
    print("soak figures: peak RSS %.1f MiB; over the second half RSS %+.1f MiB, live objects %+.0f, frame time x%.2f"
          % (peak_rss, rss_growth, obj_growth, frame_ratio))
    failures = []
    if peak_rss > args.max_rss_mib:
        failures.append("RSS reached %.1f MiB (bound %.1f)" % (peak_rss, args.max_rss_mib))
    if rss_growth > args.max_rss_growth_mib:
        failures.append("RSS grew %.1f MiB (bound %.1f)" % (rss_growth, args.max_rss_growth_mib))
    if obj_growth > args.max_object_growth:
        failures.append("live objects grew by %.0f (bound %d)" % (obj_growth, args.max_object_growth))
    if frame_ratio > args.max_frame_ratio:
        failures.append("frame time grew x%.2f (bound x%.2f)" % (frame_ratio, args.max_frame_ratio))
    if code != 0:
        failures.append("the run ended with %s" % code)
    for f in failures:
        print("soak FAILED: " + f)
    return 1 if failures else 0


def plot(samples, path):
    """Three panels (RSS, live objects, frame time) over the levels played, drawn with Pillow."""
    try:
        from PIL import Image, ImageDraw, ImageFont
    except ImportError:
        print("no Pillow (tools/setup_tools.sh installs python3-pil): no plot written")
        return

    def font(size):
        for f in ("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"):
            try:
                return ImageFont.truetype(f, size)
            except OSError:
                pass
        return ImageFont.load_default()

    W, H, left, right, top, gap = 1200, 1000, 110, 40, 70, 50
    img = Image.new("RGB", (W, H), (255, 255, 255))
    d = ImageDraw.Draw(img)
    small, big = font(18), font(26)
    d.text((left, 20), "Soak: the real engine, headless, through %d consecutive levels" % samples[-1][0],
           fill=(40, 40, 48), font=big)
    panels = [(1, "RSS (MiB)", (52, 101, 164)), (2, "live objects", (78, 154, 6)),
              (3, "ms of work per frame (headless: step and draw list)", (204, 0, 0))]
    ph = (H - top - 60 - gap * (len(panels) - 1)) // len(panels)
    xs = [s[0] for s in samples]
    xmax = max(xs) or 1
    for n, (i, label, colour) in enumerate(panels):
        y0 = top + n * (ph + gap)
        y1 = y0 + ph
        x0, x1 = left, W - right
        ys = [s[i] for s in samples]
        ymax = max(ys) * 1.15 or 1
        for k in range(5):  # grid and scale
            gy = y1 - (y1 - y0) * k / 4
            d.line([(x0, gy), (x1, gy)], fill=(225, 225, 232))
            d.text((10, gy - 10), ("%.3g" % (ymax * k / 4)), fill=(90, 90, 100), font=small)
        d.rectangle([x0, y0, x1, y1], outline=(120, 120, 130))
        d.text((x0 + 8, y0 + 6), label, fill=colour, font=small)
        lines = [(ys, colour)]
        if i == 1 and any(len(s) > 4 and s[4] > 0 for s in samples):  # the heap in use beside the RSS
            heap_colour = (117, 80, 123)
            lines.append(([s[4] if len(s) > 4 else 0 for s in samples], heap_colour))
            d.text((x0 + 120, y0 + 6), "heap in use (MiB)", fill=heap_colour, font=small)
        for line_ys, line_colour in lines:
            pts = [(x0 + (x1 - x0) * x / xmax, y1 - (y1 - y0) * y / ymax) for x, y in zip(xs, line_ys)]
            if len(pts) > 1:
                d.line(pts, fill=line_colour, width=3)
            for p in pts:
                d.ellipse([p[0] - 3, p[1] - 3, p[0] + 3, p[1] + 3], fill=line_colour)
        if n == len(panels) - 1:
            for k in range(6):
                lv = round(xmax * k / 5)
                gx = x0 + (x1 - x0) * lv / xmax
                d.text((gx - 10, y1 + 8), str(lv), fill=(90, 90, 100), font=small)
            d.text(((x0 + x1) // 2 - 50, y1 + 30), "levels played", fill=(40, 40, 48), font=small)
    img.save(path)


# ---- kill -9 ----------------------------------------------------------------------------------

def prefs_dump(args, data):
    tool = args.qvtool or os.path.join(ROOT, "build", "qvtool")
    r = subprocess.run([tool, "prefs", "dump", "--data-dir", data], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def kill_run(args):
    data = tempfile.mkdtemp(prefix="qv-kill-")
    rng = random.Random(args.seed)
    failures = []
    last = None       # what the player last saw
    in_flight = []    # commands sent after that dump
    rounds = 0
    try:
        while rounds < args.rounds:
            rounds += 1
            game = Game(game_binary(args), data, rng.randrange(1, 1 << 30))
            try:
                game.send("network off")
                dump = game.dump("wait 1")
                now = shown(dump)
                if last is not None:
                    failures += compare(last, now, in_flight, rounds)
                bot = Bot(rng)
                # Play for a random number of moves, then kill at a random moment inside the next one.
                for _ in range(rng.randrange(1, 150)):
                    last = shown(dump)
                    cmds = bot.next_commands(dump)
                    # Now and then a purchase: a help bought with coins when its stock is out.
                    if rng.random() < 0.05 and "btnHint" in active_names(dump):
                        cmds = ["tap btnHint", "wait 0.4"]
                    in_flight = cmds
                    dump = game.dump(*cmds)
                # The kill: a burst of moves sent without waiting (every free tile of one pick's kind,
                # or a popup's button), then SIGKILL at once or within a few milliseconds, while the
                # game is still working through them: mid-move, mid-save, mid-popup.
                # A help pressed in the last batch may be taken only when its tiles land, after the dump.
                last = shown(dump)
                in_flight = list(in_flight)
                for _ in range(rng.randrange(1, 8)):
                    in_flight += bot.next_commands(dump)
                game.send(*in_flight)
                if rng.random() < 0.7:
                    time.sleep(rng.uniform(0, 0.004))
            except EOFError as e:
                failures.append("round %d: %s" % (rounds, e))
            game.kill()
            code, text = prefs_dump(args, data)
            if code != 0 or "_corrupt" in text:
                failures.append("round %d: the store does not read whole after the kill (qvtool %d)" % (rounds, code))
            if rounds % 10 == 0:
                print("kill round %d: level %d, coins %d" % (rounds, last["level"], last["coins"]), flush=True)
        # The last kill, checked by one more start.
        game = Game(game_binary(args), data, 1)
        game.send("network off")
        failures += compare(last, shown(game.dump("wait 1")), in_flight, rounds + 1)
        game.quit()
    finally:
        shutil.rmtree(data, ignore_errors=True)
    print("kill: %d rounds, reached level %d with %d coins; %d problems" %
          (rounds, last["level"] if last else 0, last["coins"] if last else 0, len(failures)))
    for f in failures:
        print("kill FAILED: " + f)
    return 1 if failures else 0


# The most one tap can credit: a level's win reward, the chest, a match's piggy coins. Anything above
# it after a restart was counted twice.
MAX_CREDIT = 1000


def compare(before, after, in_flight, round_no):
    """What a restart shows against what the player saw last, given the commands then in flight."""
    out = []
    where = "round %d" % round_no
    buying = any(c.startswith("tap btn") for c in in_flight)
    uses = sum(1 for c in in_flight if c.startswith("tap btn"))
    if after["level"] < before["level"]:
        out.append("%s: level went back %d -> %d" % (where, before["level"], after["level"]))
    for lv, stars in before["stars"].items():
        if after["stars"].get(lv, 0) < stars:
            out.append("%s: stars of level %s went back %d -> %d" % (where, lv, stars, after["stars"].get(lv, 0)))
    if after["totalStars"] < before["totalStars"]:
        out.append("%s: total stars went back %d -> %d" % (where, before["totalStars"], after["totalStars"]))
    # Coins fall only by a purchase in flight; helps only by one use or purchase in flight.
    if after["coins"] < before["coins"] and not buying:
        out.append("%s: coins went back %d -> %d" % (where, before["coins"], after["coins"]))
    if after["coins"] > before["coins"] + MAX_CREDIT:
        out.append("%s: coins %d -> %d, more than one credit" % (where, before["coins"], after["coins"]))
    for h, n in before["helps"].items():
        m = after["helps"].get(h, 0)
        if m < n - uses:
            out.append("%s: %s helps went back %d -> %d" % (where, h, n, m))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", help="the quorvel binary (default build/quorvel)")
    ap.add_argument("--qvtool", help="the qvtool binary (default build/qvtool)")
    ap.add_argument("--seed", type=int, default=20261224)
    sub = ap.add_subparsers(dest="mode", required=True)
    s = sub.add_parser("soak")
    s.add_argument("--levels", type=int, default=300)
    s.add_argument("--sample-every", type=int, default=10, help="levels between samples")
    s.add_argument("--home-every", type=int, default=25, help="levels between trips home (0: never)")
    s.add_argument("--csv")
    s.add_argument("--plot")
    # The bounds: over the run's second half RSS may grow 16 MiB and live objects 50, frame time may
    # rise by half; RSS never above 256 MiB.
    s.add_argument("--max-rss-mib", type=float, default=256.0)
    s.add_argument("--max-rss-growth-mib", type=float, default=16.0)
    s.add_argument("--max-object-growth", type=int, default=50)
    s.add_argument("--max-frame-ratio", type=float, default=1.5)
    j = sub.add_parser("judge", help="the verdict and plot of a soak's CSV")
    j.add_argument("--csv", required=True)
    j.add_argument("--plot")
    for opt in ("--max-rss-mib", "--max-rss-growth-mib", "--max-frame-ratio"):
        j.add_argument(opt, type=float, default=s.get_default(opt.lstrip("-").replace("-", "_")))
    j.add_argument("--max-object-growth", type=int, default=50)
    k = sub.add_parser("kill")
    k.add_argument("--rounds", type=int, default=40)
    args = ap.parse_args()
    if args.mode == "judge":
        with open(args.csv) as f:
            rows = [l.strip().split(",") for l in f.readlines()[1:] if l.strip()]
        sys.exit(judge([(int(r[0]), float(r[1]), int(r[2]), float(r[3]), float(r[4]) if len(r) > 4 else 0.0)
                        for r in rows], args))
    sys.exit(soak(args) if args.mode == "soak" else kill_run(args))


if __name__ == "__main__":
    main()
