"""The contact sheet (docs/assets.png and docs/assets-<n>.png) and the board previews of each theme
(docs/previews/). Both read the pictures back from assets/Resources/Images, so they show what the game
will load, whichever tool wrote it."""
import math
import os

from PIL import Image, ImageDraw

from .common import DOCS, IMAGES, font, fit, save_doc
from .themes import THEMES

THUMB = 132
LABEL_H = 36
COLS = 12
PAGE_H = 3400      # a page is cut before a group that would run past this height
GROUP_ORDER = ["UI", "Common", "Board", "Wheel", "Popups/Shop", "Popups/BuyResult", "Popups/ThemeSelect"]


def _checker(w, h, a=(236, 232, 240), b=(214, 210, 222), step=12):
    img = Image.new("RGB", (w, h), a)
    d = ImageDraw.Draw(img)
    for y in range(0, h, step):
        for x in range(0, w, step):
            if (x // step + y // step) % 2:
                d.rectangle((x, y, x + step - 1, y + step - 1), fill=b)
    return img.convert("RGBA")


def _natural(name):
    stem = os.path.splitext(name)[0]
    return (0, int(stem), "") if stem.isdigit() else (1, 0, stem)


def collect():
    """[(group, [(asset name, path)])] of every picture under Images/, in a stable order."""
    groups = {}
    for dirpath, dirnames, filenames in os.walk(IMAGES):
        dirnames.sort()
        rel_dir = os.path.relpath(dirpath, IMAGES).replace(os.sep, "/")
        for fn in sorted(filenames, key=_natural):
            if fn.endswith(".png"):
                name = "Images/" + (rel_dir + "/" if rel_dir != "." else "") + fn[:-4]
                groups.setdefault(rel_dir, []).append((name, os.path.join(dirpath, fn)))
    themes = ["Themes/" + t.lower() for t, _, _ in THEMES]
    order = [g for g in GROUP_ORDER if g in groups] + [g for g in themes if g in groups]
    order += sorted(g for g in groups if g not in order)
    return [(g, groups[g]) for g in order]


def _group_height(n):
    return 50 + math.ceil(n / COLS) * (THUMB + LABEL_H + 10)


def contact_sheet():
    """Writes the pages; returns their paths."""
    groups = collect()
    pages, cur, h = [], [], 0
    for g, items in groups:
        gh = _group_height(len(items))
        if cur and h + gh > PAGE_H:
            pages.append(cur)
            cur, h = [], 0
        cur.append((g, items))
        h += gh
    if cur:
        pages.append(cur)
    total = sum(len(i) for _, i in groups)
    paths = []
    for k, page in enumerate(pages, start=1):
        name = "assets.png" if k == 1 else "assets-%d.png" % k
        img = _page(page, "Quorvel pictures, page %d of %d (%d pictures; made by tools/make_assets.sh)"
                    % (k, len(pages), total))
        paths.append(save_doc(img.convert("RGB"), name))
    # Pages left over from an earlier, longer run would mislead.
    for fn in os.listdir(DOCS):
        if fn.startswith("assets-") and fn.endswith(".png") and int(fn[7:-4]) > len(pages):
            os.remove(os.path.join(DOCS, fn))
    return paths


def _page(groups, title):
    cell_w, cell_h = THUMB + 18, THUMB + LABEL_H + 10
    height = 80 + sum(_group_height(len(i)) for _, i in groups) + 10
    width = COLS * cell_w + 40
    sheet = Image.new("RGBA", (width, height), (250, 248, 244, 255))
    d = ImageDraw.Draw(sheet)
    d.text((20, 18), title, font=font(30), fill=(40, 30, 70))
    y = 80
    small = font(14)
    checker = _checker(THUMB, THUMB)
    for g, items in groups:
        d.text((20, y + 10), "Images/" + g, font=font(24), fill=(80, 50, 140))
        y += 50
        for i, (name, path) in enumerate(items):
            im = Image.open(path).convert("RGBA")
            cx, cy = 20 + (i % COLS) * cell_w, y + (i // COLS) * cell_h
            sheet.alpha_composite(checker, (cx, cy))
            t = fit(im, THUMB, THUMB) if (im.width > THUMB or im.height > THUMB) else im
            sheet.alpha_composite(t, (cx + (THUMB - t.width) // 2, cy + (THUMB - t.height) // 2))
            label = name[len("Images/" + g) + 1:]
            sz = "%dx%d" % im.size
            d.text((cx, cy + THUMB + 2), _clip(label, small, THUMB + 14), font=small, fill=(30, 30, 40))
            d.text((cx, cy + THUMB + 18), sz, font=small, fill=(120, 120, 130))
        y += math.ceil(len(items) / COLS) * cell_h
    return sheet


def _clip(text, f, width):
    d = ImageDraw.Draw(Image.new("RGB", (1, 1)))
    if d.textlength(text, font=f) <= width:
        return text
    while len(text) > 2 and d.textlength(text + "…", font=f) > width:
        text = text[:-1]
    return text + "…"


# ---------------------------------------------------------------- previews

def _load(rel):
    return Image.open(os.path.join(IMAGES, rel + ".png")).convert("RGBA")


def board_preview(name, size=(540, 960)):
    """A few floors of tiles, the tray with three tiles and the hint hand on the theme's background."""
    folder = "Themes/" + name.lower() + "/"
    w, h = size
    img = _load(folder + "bg").resize(size, Image.LANCZOS)
    icons = [_load(folder + str(k)) for k in range(1, 21)]
    tile, shadow = _load("Board/tile_bg"), _load("Board/tile_shadow")
    scale = 0.40
    tw, th = round(tile.width * scale), round(tile.height * scale)
    tile_s = tile.resize((tw, th), Image.LANCZOS)
    shadow_s = shadow.resize((tw, th), Image.LANCZOS)
    isz = round(160 * scale)
    face_h = round(162 * scale)
    step_x, step_y = tw - round(8 * scale), face_h - round(2 * scale)
    x_left = (w - 6 * step_x) / 2

    def place(col, row, kind, floor, covered):
        x = int(x_left + col * step_x + floor * step_x / 2)
        y = int(250 + row * step_y - floor * round(10 * scale) + floor * step_y / 2)
        img.alpha_composite(tile_s, (x, y))
        ic = icons[kind].resize((isz, isz), Image.LANCZOS)
        img.alpha_composite(ic, (x + (tw - isz) // 2, y + round(2 * scale) + (face_h - isz) // 2))
        if covered:
            img.alpha_composite(shadow_s, (x, y))

    k = 0
    top = {(c, r) for r in range(5) for c in range(5) if (r + c) % 2 == 0}

    def covered0(c, r):
        return any((cc, rr) in top for cc in (c - 1, c) for rr in (r - 1, r))

    for row in range(6):
        for col in range(6):
            place(col, row, k % 20, 0, covered0(col, row))
            k += 7
    for row in range(5):
        for col in range(5):
            if (col, row) in top:
                k += 3
                place(col, row, k % 20, 1, False)
    # The tray with three tiles in it.
    tray = fit(_load("Board/tray_bg"), w - 30, 200)
    ty = h - 230
    img.alpha_composite(tray, ((w - tray.width) // 2, ty))
    cell = _load("Board/tray_cell")
    cell = cell.resize((round(138 * tray.width / 1052),) * 2, Image.LANCZOS)
    pitch = 146 * tray.width / 1052
    x0 = (w - tray.width) // 2 + (tray.width - 6 * pitch - cell.width) / 2
    cy = ty + (tray.height - cell.height) // 2 - 3
    for i in range(7):
        img.alpha_composite(cell, (int(x0 + i * pitch), cy))
    for i, kind in enumerate((4, 4, 11)):
        t = tile.resize((cell.width, round(cell.width * tile.height / tile.width)), Image.LANCZOS)
        cx = int(x0 + i * pitch)
        img.alpha_composite(t, (cx, cy - 4))
        isz2 = round(cell.width * 160 / 168)
        img.alpha_composite(icons[kind].resize((isz2, isz2), Image.LANCZOS), (cx + (cell.width - isz2) // 2, cy - 2))
    d = ImageDraw.Draw(img)
    d.text((20, 30), name, font=font(34), fill=(255, 255, 255), stroke_width=3, stroke_fill=(30, 20, 50))
    hs = fit(_load("Board/hand"), 90, 110)
    img.alpha_composite(hs, (int(x_left + 1.4 * step_x), 250 + int(1.6 * step_y)))
    return img


def previews():
    return [save_doc(board_preview(name).convert("RGB"), "previews/%s.png" % name.lower()) for name, _, _ in THEMES]
