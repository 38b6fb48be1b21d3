#!/usr/bin/env python3
"""Draws the difficulty curve from a `qvtool bot --all --csv` file: every level's win rate, the
chapter averages, and a close-up of the first chapters where the ramps and breathers show."""
import csv
import sys

from PIL import Image, ImageDraw, ImageFont

CHAPTER = 30
W, H = 1600, 1450
BG, INK, GRID = (255, 255, 255), (40, 40, 48), (225, 225, 232)
PLAIN, HELPED, DOT, AVG = (52, 101, 164), (78, 154, 6), (170, 190, 215), (20, 60, 130)
WARN = (204, 0, 0)


def font(size, bold=False):
    name = "NotoSans-Bold.ttf" if bold else "NotoSans-Regular.ttf"
    for folder in ("/usr/share/fonts/truetype/noto/", "/usr/share/fonts/truetype/dejavu/"):
        try:
            return ImageFont.truetype(folder + name if "noto" in folder else folder + "DejaVuSans.ttf", size)
        except OSError:
            continue
    return ImageFont.load_default()


def read(path):
    rows = []
    with open(path, newline="") as f:
        for r in csv.DictReader(f):
            rows.append((int(r["level"]), float(r["win_rate"]), float(r["helped_win_rate"]), int(r["tiles"])))
    return rows


def panel(d, box, rows, first, last, title, per_level_line, f_small, f_title):
    x0, y0, x1, y1 = box
    d.text((x0, y0 - 34), title, fill=INK, font=f_title)
    span = max(1, last - first)

    def px(level):
        return x0 + (level - first) * (x1 - x0) / span

    def py(rate):
        return y1 - rate * (y1 - y0)

    for pct in range(0, 101, 10):
        y = py(pct / 100)
        d.line([(x0, y), (x1, y)], fill=GRID, width=1)
        d.text((x0 - 48, y - 9), f"{pct}%", fill=INK, font=f_small)
    # Chapter boundaries, labelled where they do not crowd.
    chapters = range((first - 1) // CHAPTER, (last - 1) // CHAPTER + 1)
    step = max(1, len(chapters) // 15)
    for c in chapters:
        x = px(c * CHAPTER + 1)
        if x0 <= x <= x1:
            d.line([(x, y0), (x, y1)], fill=GRID, width=1)
        if c % step == 0:
            d.text((px(c * CHAPTER + CHAPTER / 2) - 8, y1 + 6), str(c + 1), fill=INK, font=f_small)
    d.text(((x0 + x1) / 2 - 30, y1 + 28), "chapter", fill=INK, font=f_small)
    for rate, colour in ((0.2, WARN), (0.9, HELPED)):
        y = py(rate)
        for x in range(int(x0), int(x1), 14):
            d.line([(x, y), (min(x + 7, x1), y)], fill=colour, width=2)
    sel = [r for r in rows if first <= r[0] <= last]
    if per_level_line:
        d.line([(px(l), py(w)) for l, w, _, _ in sel], fill=PLAIN, width=2)
        d.line([(px(l), py(h)) for l, _, h, _ in sel], fill=HELPED, width=2)
        for l, w, _, _ in sel:
            d.ellipse([px(l) - 3, py(w) - 3, px(l) + 3, py(w) + 3], fill=PLAIN)
    else:
        for l, w, _, _ in sel:
            d.point((px(l), py(w)), fill=DOT)
            d.ellipse([px(l) - 1, py(w) - 1, px(l) + 1, py(w) + 1], fill=DOT)
        avg, helped = [], []
        for c in chapters:
            ch = [r for r in sel if (r[0] - 1) // CHAPTER == c]
            if ch:
                mid = px(c * CHAPTER + CHAPTER / 2)
                avg.append((mid, py(sum(r[1] for r in ch) / len(ch))))
                helped.append((mid, py(sum(r[2] for r in ch) / len(ch))))
        d.line(helped, fill=HELPED, width=3)
        d.line(avg, fill=AVG, width=4)
    d.rectangle(box, outline=INK, width=1)


def average_chapter(d, box, rows, f_small, f_title):
    """Win rate by place in the chapter, averaged over the chapters after the first."""
    x0, y0, x1, y1 = box
    d.text((x0, y0 - 34), "The average chapter (chapters 2-91): win rate by level in the chapter", fill=INK, font=f_title)
    sums = [[0.0, 0.0, 0] for _ in range(CHAPTER)]
    for level, w, h, _ in rows:
        if level > CHAPTER:
            p = (level - 1) % CHAPTER
            sums[p][0] += w
            sums[p][1] += h
            sums[p][2] += 1
    lo = 0.4

    def px(p):
        return x0 + (p + 0.5) * (x1 - x0) / CHAPTER

    def py(rate):
        return y1 - (rate - lo) / (1 - lo) * (y1 - y0)

    for pct in range(40, 101, 10):
        y = py(pct / 100)
        d.line([(x0, y), (x1, y)], fill=GRID, width=1)
        d.text((x0 - 48, y - 9), f"{pct}%", fill=INK, font=f_small)
    bar = (x1 - x0) / CHAPTER * 0.6
    for p, (w, h, n) in enumerate(sums):
        if not n:
            continue
        colour = HELPED if p % 5 == 4 and p != CHAPTER - 1 else PLAIN
        d.rectangle([px(p) - bar / 2, py(w / n), px(p) + bar / 2, y1], fill=colour)
        d.text((px(p) - 8, y1 + 6), str(p + 1), fill=INK, font=f_small)
    d.text(((x0 + x1) / 2 - 120, y1 + 28), "level in the chapter (green: breathers)", fill=INK, font=f_small)
    d.rectangle(box, outline=INK, width=1)


def main():
    if len(sys.argv) != 3:
        print("usage: plot_difficulty.py SWEEP.csv OUT.png", file=sys.stderr)
        return 2
    rows = read(sys.argv[1])
    if not rows:
        print("plot_difficulty.py: no rows in " + sys.argv[1], file=sys.stderr)
        return 1
    img = Image.new("RGB", (W, H), BG)
    d = ImageDraw.Draw(img)
    f_small, f_title, f_big = font(15), font(20, True), font(26, True)
    deals = ""
    d.text((80, 18), "Quorvel difficulty curve: bot win rate per level" + deals, fill=INK, font=f_big)
    last = max(r[0] for r in rows)
    first = min(r[0] for r in rows)
    panel(d, (80, 110, W - 40, 520), rows, first, last,
          "All levels: each dot a level (no helps); lines: chapter averages", False, f_small, f_title)
    close_last = min(last, first + 5 * CHAPTER - 1)
    panel(d, (80, 610, W - 40, 920), rows, first, close_last,
          f"Levels {first}-{close_last}: ramps inside each chapter, breathers every fifth level", True, f_small, f_title)
    average_chapter(d, (80, 1010, W - 40, 1370), rows, f_small, f_title)
    # Legend.
    lx, ly = W - 560, 20
    for i, (colour, text) in enumerate(((AVG, "no helps (chapter average / per level)"),
                                        (HELPED, "3 helps + 1 revive"),
                                        (WARN, "20 % floor"))):
        y = ly + i * 22
        d.line([(lx, y + 10), (lx + 30, y + 10)], fill=colour, width=4)
        d.text((lx + 40, y), text, fill=INK, font=f_small)
    img.save(sys.argv[2], optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
