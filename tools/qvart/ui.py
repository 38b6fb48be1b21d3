"""The UI skin: panels, buttons, bars, icons, board pieces, wheel, shop and reward pictures."""
import json
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from . import shapes as sh
from .common import (IMAGES, SS, emoji, fill_mask, fit, mix, pad_to, rgba, rounded_mask, save,
                     shadow_of, text_image, vertical_gradient, radial_gradient, outline_of)

# Nine-slice insets (left, top, right, bottom, in pixels of the picture) and content rectangles,
# written next to the pictures as slices.json.
SLICES = {}

GREEN = ("#8BE36E", "#34B34A", "#1F7A33")
BLUE = ("#6EC6FF", "#2F8DE4", "#1B5CA8")
ORANGE = ("#FFD36A", "#FF9F1A", "#C7690A")
PURPLE = ("#C38BFF", "#8A4EE8", "#5A2BA6")
RED = ("#FF8A7A", "#EC4536", "#A62419")
GREY = ("#C9D1DC", "#98A3B3", "#687386")
PINK = ("#FF9CC8", "#EE5A9B", "#A8336A")


def slice_note(rel, l, t, r, b, **extra):
    SLICES[rel] = dict(left=l, top=t, right=r, bottom=b, **extra)


def button(w, h, colors, radius=None):
    top, bottom, lip = colors
    return sh.bevel_box(w, h, radius if radius is not None else h // 2 - 4, top, bottom, lip,
                        lip_h=max(8, h // 12), border="#FFFFFF", border_w=4)


def white_symbol(sym):
    return sh.symbol_shadow(sym)


def icon_button(d, colors, sym):
    base = sh.circle_button(d, *colors)
    s = white_symbol(sym)
    return sh.centered(base, s, dy=-max(3, d // 30))


def emoji_icon(ch, size, outline=0):
    e = emoji(ch, size - 2 * outline - 8)
    e = pad_to(e, size, size)
    if outline:
        o = outline_of(e, outline, "#FFFFFF")
        o.alpha_composite(e)
        e = o
    out = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    out.alpha_composite(shadow_of(e, 3, (0, 0, 0, 80), (0, 4)))
    out.alpha_composite(e)
    return out


def help_badge(d, kind):
    """The round coloured badge of a help tool with its white symbol (undo, hint, shuffle)."""
    colors = {"undo": ORANGE, "hint": GREEN, "shuffle": PURPLE}[kind]
    base = sh.bevel_box(d, d, d // 4, colors[0], colors[1], colors[2], lip_h=max(6, d // 14),
                        border="#FFFFFF", border_w=max(4, d // 24))
    if kind == "hint":
        sym = emoji("💡", int(d * 0.62))
        sym = with_white_rim(sym, max(2, d // 40))
    elif kind == "undo":
        sym = white_symbol(sh.sym_undo(int(d * 0.64)))
    else:
        sym = white_symbol(sh.sym_shuffle(int(d * 0.66)))
    return sh.centered(base, sym, dy=-max(3, d // 28))


def with_white_rim(img, w):
    return sh.with_outline(img, w, "#FFFFFF")


# ------------------------------------------------------------------------------------- board

TILE_W, TILE_FACE, TILE_LIP = 168, 160, 12


def tile_bg():
    """A light rounded tile with a visible thickness at the bottom so stacked floors read."""
    w, h = TILE_W, TILE_FACE + TILE_LIP + 8
    S = SS
    img = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
    x0, x1 = 4 * S, (w - 4) * S
    y0, yf, yl = 2 * S, (2 + TILE_FACE) * S, (2 + TILE_FACE + TILE_LIP) * S
    r = 28 * S
    body = rounded_mask(img.size, (x0, y0, x1, yl), r)
    shadow = Image.new("RGBA", img.size, (40, 20, 0, 0))
    shadow.putalpha(body.point(lambda v: v * 95 // 255))
    img.alpha_composite(ImageChops.offset(shadow, 0, 4 * S).filter(ImageFilter.GaussianBlur(3 * S)))
    img.alpha_composite(fill_mask(body, vertical_gradient(img.size, "#E7C48F", "#B98A4E")))
    face = rounded_mask(img.size, (x0, y0, x1, yf), r)
    img.alpha_composite(fill_mask(face, "#E2C89E"))
    inner = rounded_mask(img.size, (x0 + 3 * S, y0 + 3 * S, x1 - 3 * S, yf - 4 * S), r - 3 * S)
    img.alpha_composite(fill_mask(inner, vertical_gradient(img.size, "#FFFDF7", "#F7EBD5")))
    hi = rounded_mask(img.size, (x0 + 10 * S, y0 + 7 * S, x1 - 10 * S, y0 + 40 * S), 18 * S)
    img.alpha_composite(fill_mask(hi.point(lambda v: v * 90 // 255), "#FFFFFF"))
    return img.resize((w, h), Image.LANCZOS), body.resize((w, h), Image.LANCZOS)


def tile_shadow(body_mask):
    """The covered overlay: the tile's own shape, dark and translucent."""
    out = Image.new("RGBA", body_mask.size, (20, 24, 40, 0))
    out.putalpha(body_mask.point(lambda v: v * 120 // 255))
    return out


def tray_bg(w=1040, h=200):
    return sh.bevel_box(w, h, 44, "#8D5A2B", "#6A3E18", "#4A2A0E", lip_h=14, border="#F6D39A", border_w=6, gloss=0.12)


def tray_cell(d=138):
    S = SS
    img = Image.new("RGBA", (d * S, d * S), (0, 0, 0, 0))
    m = rounded_mask(img.size, (0, 0, d * S - 1, d * S - 1), 24 * S)
    img.alpha_composite(fill_mask(m, (40, 20, 5, 150)))
    inner = rounded_mask(img.size, (4 * S, 7 * S, d * S - 5 * S, d * S - 4 * S), 21 * S)
    img.alpha_composite(fill_mask(inner, (70, 40, 15, 120)))
    return img.resize((d, d), Image.LANCZOS)


def hand():
    e = emoji("👆", 200)
    e = sh.with_outline(e, 6, "#FFFFFF")
    out = Image.new("RGBA", (e.width + 16, e.height + 16), (0, 0, 0, 0))
    out.alpha_composite(shadow_of(pad_to(e, out.width, out.height), 6, (0, 0, 0, 110), (4, 8)))
    out.alpha_composite(e, (8, 8))
    return out


SPARK_COLORS = [("#FFD23F", "#E07800"), ("#FF5FA8", "#B0186A"), ("#3FD0FF", "#0A72B0"), ("#9BE65A", "#3E8E1C")]


def spark_frame(i, n=5, size=220):
    """Match sparks ("velkin"), frame i of n: a white-gold flash and ring, then a burst of bright
    four-point stars flying out. Every star has a dark rim so it reads on the light tiles as well
    as on the darker backgrounds."""
    t = (i + 1) / n
    S = SS
    D = size * S
    c = D / 2
    img = Image.new("RGBA", (D, D), (0, 0, 0, 0))
    # Flash: strong in the first frames, gone by the last.
    flash_a = max(0.0, 1.0 - t * 1.25)
    if flash_a > 0:
        glow = Image.new("RGBA", (D, D), (255, 214, 90, 0))
        g = ImageDraw.Draw(glow)
        rr = c * (0.22 + 0.30 * t)
        g.ellipse((c - rr, c - rr, c + rr, c + rr), fill=(255, 214, 90, int(230 * flash_a)))
        rr2 = rr * 0.55
        g.ellipse((c - rr2, c - rr2, c + rr2, c + rr2), fill=(255, 255, 240, int(255 * flash_a)))
        img.alpha_composite(glow.filter(ImageFilter.GaussianBlur(7 * S)))
    d = ImageDraw.Draw(img)
    # Expanding ring.
    ring_a = int(255 * max(0.0, 1.0 - t) ** 0.8)
    if ring_a > 0:
        rr = c * (0.30 + 0.55 * t)
        wdt = max(2, int(c * 0.07 * (1.2 - t)))
        d.ellipse((c - rr, c - rr, c + rr, c + rr), outline=(255, 176, 32, ring_a), width=wdt + 2 * S)
        d.ellipse((c - rr + S, c - rr + S, c + rr - S, c + rr - S), outline=(255, 250, 210, ring_a), width=wdt)
    # Stars: eight big ones and eight small ones between them, flying out and shrinking.
    star_a = int(255 * min(1.0, 1.5 - t))
    for k in range(16):
        big = k % 2 == 0
        a = math.radians(k * 22.5 + 8 * i)
        dist = c * ((0.22 + 0.62 * t) if big else (0.15 + 0.48 * t))
        r = c * ((0.19 if big else 0.10) * (1.2 - 0.75 * t))
        x, y = c + dist * math.cos(a), c + dist * math.sin(a)
        face, rim = SPARK_COLORS[(k // 2) % 4] if big else ("#FFFFFF", "#E09A00")
        rot = -90 if big else -45
        pts = sh.star_points(x, y, r, r * 0.3, 4, rot=rot)
        d.polygon(sh.star_points(x, y, r + 3 * S, r * 0.3 + 3 * S, 4, rot=rot), fill=rgba(rim, star_a))
        d.polygon(pts, fill=rgba(face, star_a))
        hl = r * 0.28
        d.ellipse((x - hl, y - hl, x + hl, y + hl), fill=(255, 255, 255, int(star_a * 0.85)))
    return img.resize((size, size), Image.LANCZOS)


# ------------------------------------------------------------------------------------- wheel

WHEEL_SLICES = [("undo", 1), ("shuffle", 1), ("coin", 25), ("undo", 1),
                ("coin", 50), ("hint", 1), ("shuffle", 1), ("hint", 1)]
WHEEL_COLORS = ["#FF6B6B", "#FFB648", "#FFE066", "#7BD88F", "#4FC3F7", "#7E8CF0", "#C77DFF", "#FF8FC7"]


def wheel(d=800):
    """Slice i sits 45 x i degrees clockwise from the top, so turning the wheel 45 x i degrees
    counter-clockwise brings slice i under the pointer at the top."""
    S = SS
    D = d * S
    img = Image.new("RGBA", (D, D), (0, 0, 0, 0))
    dr = ImageDraw.Draw(img)
    c = D / 2
    R = D / 2 - 2 * S
    for i in range(8):
        # PIL angles run clockwise from 3 o'clock; slice i is centred at -90 + 45 i.
        a0, a1 = -90 + 45 * i - 22.5, -90 + 45 * i + 22.5
        col = WHEEL_COLORS[i]
        dr.pieslice((c - R, c - R, c + R, c + R), a0, a1, fill=rgba(col))
        # A lighter inner band gives depth.
        dr.pieslice((c - R * 0.93, c - R * 0.93, c + R * 0.93, c + R * 0.93), a0, a1, fill=rgba(mix(col, "#FFFFFF", 0.18)))
    for i in range(8):
        a = math.radians(-90 + 45 * i - 22.5)
        dr.line((c, c, c + R * math.cos(a), c + R * math.sin(a)), fill=(255, 255, 255, 255), width=6 * S)
    # Icons, upright towards the rim, at 0.66 of the radius; the game's value labels go at 0.40.
    for i, (kind, value) in enumerate(WHEEL_SLICES):
        ang = -90 + 45 * i
        if kind == "coin":
            ic = sh.coin(int(d * 0.15)) if value < 50 else sh.coin_pile(int(d * 0.22), int(d * 0.18), 2)[0]
        else:
            ic = help_badge(int(d * 0.15), kind)
        ic = ic.resize((ic.width * S, ic.height * S), Image.LANCZOS)
        ic = ic.rotate(-(ang + 90), resample=Image.BICUBIC, expand=True)
        rr = R * 0.68
        x = c + rr * math.cos(math.radians(ang)) - ic.width / 2
        y = c + rr * math.sin(math.radians(ang)) - ic.height / 2
        img.alpha_composite(ic, (int(x), int(y)))
    # Hub.
    hub = sh.circle_button(int(d * 0.2), "#FFE680", "#F5A500", "#C97A06", border="#FFFFFF")
    hub = hub.resize((hub.width * S, hub.height * S), Image.LANCZOS)
    img.alpha_composite(hub, (int(c - hub.width / 2), int(c - hub.height / 2)))
    st = sh.star(int(d * 0.1)).resize((int(d * 0.1) * S, int(d * 0.1) * S), Image.LANCZOS)
    img.alpha_composite(st, (int(c - st.width / 2), int(c - st.height / 2) - 3 * S))
    return img.resize((d, d), Image.LANCZOS)


def wheel_ring(d=900, wheel_d=800, bulbs=16):
    """The frame around the wheel: a gold ring with bulb sockets (the bulbs are separate parts)."""
    S = SS
    D = d * S
    img = Image.new("RGBA", (D, D), (0, 0, 0, 0))
    dr = ImageDraw.Draw(img)
    c = D / 2
    ro, ri = D / 2 - 6 * S, wheel_d * S / 2 - 6 * S
    dr.ellipse((c - ro, c - ro, c + ro, c + ro), fill=rgba("#9C4A10"))
    dr.ellipse((c - ro + 8 * S, c - ro + 8 * S, c + ro - 8 * S, c + ro - 8 * S), fill=rgba("#F2A413"))
    ring = Image.new("L", (D, D), 0)
    rd = ImageDraw.Draw(ring)
    rd.ellipse((c - ro + 14 * S, c - ro + 14 * S, c + ro - 14 * S, c + ro - 14 * S), fill=255)
    rd.ellipse((c - ri - 4 * S, c - ri - 4 * S, c + ri + 4 * S, c + ri + 4 * S), fill=0)
    img.alpha_composite(fill_mask(ring, radial_gradient((D, D), "#FFF0A0", "#F7B500", radius=ro)))
    dr.ellipse((c - ri - 4 * S, c - ri - 4 * S, c + ri + 4 * S, c + ri + 4 * S), outline=rgba("#9C4A10"), width=8 * S)
    # Cut the middle out so the wheel shows through.
    hole = Image.new("L", (D, D), 0)
    ImageDraw.Draw(hole).ellipse((c - ri, c - ri, c + ri, c + ri), fill=255)
    img.putalpha(ImageChops.subtract(img.getchannel("A"), hole))
    rb = (ro + ri) / 2 + 2 * S
    for k in range(bulbs):
        a = math.radians(-90 + k * 360 / bulbs + 360 / bulbs / 2)
        x, y = c + rb * math.cos(a), c + rb * math.sin(a)
        r = 13 * S
        dr.ellipse((x - r, y - r, x + r, y + r), fill=rgba("#8A3E0C"))
        dr.ellipse((x - r + 3 * S, y - r + 3 * S, x + r - 3 * S, y + r - 3 * S), fill=rgba("#FFF3D0"))
    return img.resize((d, d), Image.LANCZOS)


def wheel_bulbs(d=900, wheel_d=800, bulbs=16, phase=0):
    """Lit bulbs (every other one, starting at phase) as a transparent overlay of the ring."""
    S = SS
    D = d * S
    img = Image.new("RGBA", (D, D), (0, 0, 0, 0))
    c = D / 2
    ro, ri = D / 2 - 6 * S, wheel_d * S / 2 - 6 * S
    rb = (ro + ri) / 2 + 2 * S
    glow = Image.new("RGBA", (D, D), (255, 240, 120, 0))
    gd, dr = ImageDraw.Draw(glow), ImageDraw.Draw(img)
    for k in range(phase, bulbs, 2):
        a = math.radians(-90 + k * 360 / bulbs + 360 / bulbs / 2)
        x, y = c + rb * math.cos(a), c + rb * math.sin(a)
        gd.ellipse((x - 26 * S, y - 26 * S, x + 26 * S, y + 26 * S), fill=(255, 240, 120, 170))
        dr.ellipse((x - 10 * S, y - 10 * S, x + 10 * S, y + 10 * S), fill=rgba("#FFFDE8"))
    out = glow.filter(ImageFilter.GaussianBlur(8 * S))
    out.alpha_composite(img)
    return out.resize((d, d), Image.LANCZOS)


def wheel_pointer(w=120, h=150):
    S = SS
    img = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    W, H = w * S, h * S
    d.ellipse((W * 0.08, H * 0.02, W * 0.92, H * 0.02 + W * 0.84), fill=rgba("#9C1B12"))
    d.polygon([(W * 0.12, H * 0.40), (W * 0.88, H * 0.40), (W * 0.5, H * 0.98)], fill=rgba("#9C1B12"))
    d.ellipse((W * 0.14, H * 0.06, W * 0.86, H * 0.06 + W * 0.72), fill=rgba("#EC4536"))
    d.polygon([(W * 0.19, H * 0.40), (W * 0.81, H * 0.40), (W * 0.5, H * 0.90)], fill=rgba("#EC4536"))
    d.ellipse((W * 0.36, H * 0.18, W * 0.64, H * 0.18 + W * 0.28), fill=rgba("#FFE680"))
    out = img.resize((w, h), Image.LANCZOS)
    final = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    final.alpha_composite(shadow_of(out, 3, (0, 0, 0, 100), (0, 4)))
    final.alpha_composite(out)
    return final


# ------------------------------------------------------------------------------------- logo

def logo():
    """The "Quorvel" wordmark: Noto Sans Bold letters, each its own bright colour, white and navy rims."""
    word = "Quorvel"
    cols = ["#FF5A5F", "#FF9F1C", "#FFD23F", "#4CD964", "#2EC4F1", "#5B7CFA", "#B15CFF"]
    size = 190
    letters = []
    for i, ch in enumerate(word):
        li = text_image(ch, size, "#FFFFFF", outline=None)
        face = text_image(ch, size, cols[i])
        fill = vertical_gradient(face.size, mix(cols[i], "#FFFFFF", 0.35), mix(cols[i], "#000000", 0.08))
        face = fill_mask(face.getchannel("A"), fill)
        letters.append((face, -4 if i % 2 else 4))
    gap = 2
    total = sum(l.width for l, _ in letters) + gap * (len(letters) - 1) + 120
    H = max(l.height for l, _ in letters) + 140
    faces = Image.new("RGBA", (total, H), (0, 0, 0, 0))
    x = 60
    base = H - 70
    for face, rot in letters:
        f = face.rotate(rot, resample=Image.BICUBIC, expand=True)
        y = base - f.height + (8 if rot < 0 else 0)
        faces.alpha_composite(f, (x, y))
        x += face.width + gap
    # Rims around the whole word, so no letter's rim paints over its neighbour.
    img = outline_of(faces, 18, "#2B1B5E")
    img.alpha_composite(outline_of(faces, 9, "#FFFFFF"))
    img.alpha_composite(faces)
    full = Image.new("RGBA", img.size, (0, 0, 0, 0))
    full.alpha_composite(shadow_of(img, 6, (20, 10, 50, 120), (0, 12)))
    full.alpha_composite(img)
    return full.crop(full.getbbox())


# ------------------------------------------------------------------------------------- panels etc.

def panel(w=640, h=640):
    return sh.bevel_box(w, h, 56, "#FFFCF5", "#F5E7CF", "#D9B98A", lip_h=16, border="#FFFFFF", border_w=8, gloss=0)


def panel_inner(w=400, h=300):
    S = SS
    img = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
    m = rounded_mask(img.size, (0, 0, w * S - 1, h * S - 1), 30 * S)
    img.alpha_composite(fill_mask(m, "#E3CFAE"))
    inner = rounded_mask(img.size, (0, 6 * S, w * S - 1, h * S - 1), 30 * S)
    img.alpha_composite(fill_mask(inner, "#F0E2C8"))
    return img.resize((w, h), Image.LANCZOS)


def ribbon(w=620, h=140, colors=BLUE):
    """A title banner with folded tails."""
    top, bottom, lip = colors
    S = SS
    W, H = w * S, h * S
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    tail = W * 0.12
    for sgn in (0, 1):
        x0 = 0 if sgn == 0 else W - tail * 1.2
        pts = [(x0, H * 0.32), (x0 + tail * 1.2, H * 0.32), (x0 + tail * 1.2, H * 0.94), (x0, H * 0.94)]
        notch = (x0 + tail * 0.35, H * 0.63) if sgn == 0 else (x0 + tail * 0.85, H * 0.63)
        poly = [pts[0], pts[1], pts[2], pts[3], notch] if sgn == 0 else [pts[0], pts[1], notch, pts[2], pts[3]]
        if sgn == 1:
            poly = [pts[0], pts[1], notch, pts[2], pts[3]]
            poly = [(x0, H * 0.32), (x0 + tail * 1.2, H * 0.32), (x0 + tail * 0.85, H * 0.63), (x0 + tail * 1.2, H * 0.94), (x0, H * 0.94)]
        d.polygon(poly, fill=rgba(lip))
    body = sh.bevel_box(int(w - 2 * tail / S), int(h * 0.78), int(h * 0.2), top, bottom, lip, lip_h=10,
                        border="#FFFFFF", border_w=5, shadow=False)
    body = body.resize((body.width * S, body.height * S), Image.LANCZOS)
    img.alpha_composite(body, (int(tail - 6 * S), 0))
    return img.resize((w, h), Image.LANCZOS)


def progress_back(w=420, h=52):
    S = SS
    img = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
    m = rounded_mask(img.size, (0, 0, w * S - 1, h * S - 1), h * S // 2)
    img.alpha_composite(fill_mask(m, (40, 30, 70, 200)))
    inner = rounded_mask(img.size, (4 * S, 6 * S, w * S - 5 * S, h * S - 4 * S), h * S // 2 - 5 * S)
    img.alpha_composite(fill_mask(inner, (20, 14, 40, 140)))
    return img.resize((w, h), Image.LANCZOS)


def progress_fill(w=412, h=44, colors=GREEN):
    top, bottom, lip = colors
    return sh.bevel_box(w - 12, h - 12, (h - 12) // 2, top, bottom, lip, lip_h=5, gloss=0.45, shadow=False)


def tag_badge(w=240, h=76, colors=RED):
    return sh.bevel_box(w, h, 18, colors[0], colors[1], colors[2], lip_h=7, border="#FFFFFF", border_w=4)


def callout(w=320, h=150):
    S = SS
    W, H = w * S, h * S
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, W - 1, H * 0.8), radius=36 * S, fill=(255, 255, 255, 255))
    d.polygon([(W * 0.42, H * 0.78), (W * 0.58, H * 0.78), (W * 0.5, H - 1)], fill=(255, 255, 255, 255))
    d.rounded_rectangle((6 * S, 6 * S, W - 7 * S, H * 0.8 - 6 * S), radius=30 * S, fill=rgba("#FFF4C2"))
    d.polygon([(W * 0.44, H * 0.78 - 6 * S), (W * 0.56, H * 0.78 - 6 * S), (W * 0.5, H - 10 * S)], fill=rgba("#FFF4C2"))
    out = img.resize((w, h), Image.LANCZOS)
    final = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    final.alpha_composite(shadow_of(out, 4, (0, 0, 0, 90), (0, 4)))
    final.alpha_composite(out)
    return final


def rays(d=700, n=16):
    S = SS
    D = d * S
    img = Image.new("RGBA", (D, D), (0, 0, 0, 0))
    dr = ImageDraw.Draw(img)
    c = D / 2
    for k in range(n):
        a = math.radians(k * 360 / n)
        w = math.radians(360 / n / 2.6)
        dr.polygon([(c, c), (c + math.cos(a - w) * D, c + math.sin(a - w) * D),
                    (c + math.cos(a + w) * D, c + math.sin(a + w) * D)], fill=(255, 244, 180, 150))
    fade = radial_gradient((D, D), (255, 255, 255, 255), (255, 255, 255, 0), radius=D / 2).getchannel("A")
    img.putalpha(ImageChops.multiply(img.getchannel("A"), fade))
    return img.resize((d, d), Image.LANCZOS)


def level_button(locked=False, d=168):
    colors = GREY if locked else BLUE
    img = sh.bevel_box(d, d, 40, colors[0], colors[1], colors[2], lip_h=14, border="#FFFFFF", border_w=6)
    if locked:
        lock = emoji_icon("🔒", int(d * 0.55))
        img = sh.centered(img, lock, dy=-8)
    return img


def day_card(state, w=220, h=270):
    colors = {"active": ORANGE, "inactive": GREY, "collected": GREEN}[state]
    return sh.bevel_box(w, h, 36, colors[0], colors[1], colors[2], lip_h=14, border="#FFFFFF", border_w=6,
                        gloss=0.3 if state != "inactive" else 0.15)


def green_tick(d=150):
    base = sh.circle_button(d, *GREEN)
    return sh.centered(base, white_symbol(sh.sym_check(int(d * 0.7))), dy=-4)


def cell_bg(w, h, colors=("#FFFFFF", "#EFE3CC", "#CDB48B"), border="#FFFFFF"):
    return sh.bevel_box(w, h, 34, colors[0], colors[1], colors[2], lip_h=10, border=border, border_w=5, gloss=0)


def coin_bar(w=320, h=96):
    base = sh.bevel_box(w, h, h // 2, "#5B3FA8", "#3E2783", "#24164F", lip_h=8, border="#FFFFFF", border_w=4, gloss=0.15)
    c = sh.coin(h + 10)
    out = Image.new("RGBA", (base.width + 10, max(base.height, c.height)), (0, 0, 0, 0))
    out.alpha_composite(base, (10, (out.height - base.height) // 2))
    out.alpha_composite(c, (0, (out.height - c.height) // 2))
    return out


def remove_ads(d=300):
    """The ad-removal mark: "ADS" on a screen, crossed out."""
    base = sh.bevel_box(d, int(d * 0.72), 30, *BLUE, lip_h=12, border="#FFFFFF", border_w=6)
    t = text_image("ADS", int(d * 0.26), "#FFFFFF", outline="#1B5CA8", outline_w=4)
    img = sh.centered(base, t, dy=-6)
    s = sh.Sym(max(img.width, img.height))
    s.line([(0.15, 0.15), (0.85, 0.85)], 0.09, "#FFFFFF")
    s.line([(0.17, 0.17), (0.83, 0.83)], 0.055, "#EC4536")
    mark = s.image()
    out = pad_to(img, mark.width, mark.height)
    out.alpha_composite(mark)
    return out.crop(out.getbbox())


def bundle(kind, w=420, h=340):
    """Shop bundles: a gift box in the bundle's colour with coins and the three helps around it."""
    colors = {"deluxe": PURPLE, "growth": GREEN, "premium": ORANGE}[kind]
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    glow = radial_gradient((w, h), (255, 250, 200, 170), (255, 250, 200, 0), radius=w * 0.5)
    img.alpha_composite(glow)
    box_w, box_h = int(w * 0.5), int(h * 0.44)
    box = sh.bevel_box(box_w, box_h, 22, colors[0], colors[1], colors[2], lip_h=12, border="#FFFFFF", border_w=5)
    lid = sh.bevel_box(int(box_w * 1.12), int(h * 0.14), 18, mix(colors[0], "#FFFFFF", 0.2), colors[0], colors[2],
                       lip_h=8, border="#FFFFFF", border_w=5)
    bx, by = (w - box.width) // 2, int(h * 0.44)
    pile, _ = sh.coin_pile(int(w * 0.55), int(h * 0.38), {"growth": 3, "premium": 4, "deluxe": 5}[kind])
    img.alpha_composite(pile, ((w - pile.width) // 2, int(h * 0.12)))
    img.alpha_composite(box, (bx, by))
    # Ribbon.
    d = ImageDraw.Draw(img)
    d.rectangle((w // 2 - 14, by + 8, w // 2 + 14, by + box.height - 18), fill=rgba("#FFD54A"))
    img.alpha_composite(lid, ((w - lid.width) // 2, by - lid.height // 2 + 6))
    d.rectangle((w // 2 - 14, by - lid.height // 2 + 12, w // 2 + 14, by + lid.height // 2 - 4), fill=rgba("#FFD54A"))
    bs = int(w * 0.2)
    for k, (kind_h, fx, fy) in enumerate([("undo", 0.13, 0.62), ("hint", 0.87, 0.62), ("shuffle", 0.5, 0.80)]):
        b = help_badge(bs, kind_h)
        img.alpha_composite(b, (int(w * fx - b.width / 2), int(h * fy - b.height / 2)))
    return img.crop(img.getbbox())


# ------------------------------------------------------------------------------------- build

def write_slices():
    path = os.path.join(IMAGES, "UI", "slices.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(SLICES, f, indent=2, sort_keys=True)
        f.write("\n")


def build():
    """Writes the UI skin; returns a few pieces other tools reuse."""
    g = "UI"
    # Panels and bars (nine-slice).
    p = panel()
    save(p, "Images/UI/panel", g)
    slice_note("Images/UI/panel", 76, 76, 76, 92, shadow=6)
    save(panel_inner(), "Images/UI/panel_inner", g)
    slice_note("Images/UI/panel_inner", 36, 40, 36, 36)
    for name, cols in (("ribbon_blue", BLUE), ("ribbon_red", RED), ("ribbon_green", GREEN)):
        save(ribbon(colors=cols), "Images/UI/" + name, g)
        slice_note("Images/UI/" + name, 110, 0, 110, 0, content=[96, 10, 524, 100])
    save(progress_back(), "Images/UI/progress_back", g)
    slice_note("Images/UI/progress_back", 26, 0, 26, 0)
    for name, cols in (("progress_fill", GREEN), ("progress_fill_gold", ORANGE), ("progress_fill_pink", PINK)):
        save(progress_fill(colors=cols), "Images/UI/" + name, g)
        slice_note("Images/UI/" + name, 26, 0, 26, 0)
    save(cell_bg(960, 220), "Images/UI/cell_bg", g)
    slice_note("Images/UI/cell_bg", 46, 46, 46, 56, shadow=6)
    save(callout(), "Images/UI/callout", g)
    save(rays(), "Images/UI/rays", g)
    dim = Image.new("RGBA", (16, 16), (10, 8, 30, 170))
    save(dim, "Images/UI/dim", g)
    save(Image.new("RGBA", (8, 8), (255, 255, 255, 255)), "Images/UI/white", g)

    # Buttons.
    for name, cols in (("btn_primary", GREEN), ("btn_secondary", BLUE), ("btn_orange", ORANGE), ("btn_red", RED)):
        save(button(420, 150, cols), "Images/UI/" + name, g)
        slice_note("Images/UI/" + name, 76, 40, 76, 56, shadow=6)
    vid = button(420, 150, PURPLE)
    vid.alpha_composite(white_symbol(sh.sym_video(96)), (36, 22))
    save(vid, "Images/UI/btn_video", g)
    slice_note("Images/UI/btn_video", 150, 40, 76, 56, shadow=6, content=[150, 20, 400, 130])
    cp = button(420, 150, ORANGE)
    cp.alpha_composite(sh.coin(92), (34, 26))
    save(cp, "Images/UI/btn_coin_price", g)
    slice_note("Images/UI/btn_coin_price", 150, 40, 76, 56, shadow=6, content=[150, 20, 400, 130])
    save(button(560, 180, GREEN), "Images/UI/btn_play", g)
    slice_note("Images/UI/btn_play", 90, 50, 90, 66, shadow=6)
    save(icon_button(120, RED, sh.sym_close(70)), "Images/UI/btn_close", g)
    save(icon_button(140, BLUE, sh.sym_pause(80)), "Images/UI/btn_pause", g)
    save(icon_button(140, GREEN, sh.sym_home(80)), "Images/UI/btn_home", g)
    save(icon_button(140, ORANGE, sh.sym_restart(84)), "Images/UI/btn_restart", g)
    save(icon_button(140, GREEN, sh.sym_play(80)), "Images/UI/btn_continue", g)
    save(icon_button(140, BLUE, sh.sym_speaker(84)), "Images/UI/btn_sound_on", g)
    save(icon_button(140, GREY, sh.slash(sh.sym_speaker(84, on=False))), "Images/UI/btn_sound_off", g)
    save(icon_button(140, PURPLE, sh.sym_note(80)), "Images/UI/btn_music_on", g)
    save(icon_button(140, GREY, sh.slash(sh.sym_note(80))), "Images/UI/btn_music_off", g)
    # Emoji sit on a base of a contrasting colour (a blue globe on a blue button would vanish).
    save(icon_button(150, BLUE, sh.sym_gear(92)), "Images/UI/btn_settings", g)
    for name, cols, ch in (("btn_shop", GREEN, "🛒"), ("btn_daily", ORANGE, "📅"),
                           ("btn_theme", PINK, "🎨"), ("btn_language", GREEN, "🌐"), ("btn_like", BLUE, "👍"),
                           ("btn_contact", GREEN, "✉️"), ("btn_login", ORANGE, "👤"),
                           ("btn_wheel", PURPLE, None), ("btn_piggy", PINK, None), ("btn_chest", ORANGE, None)):
        base = sh.circle_button(150, *cols)
        if ch:
            art = emoji(ch, 92)
        elif name == "btn_wheel":
            art = wheel(96)
        elif name == "btn_piggy":
            art = sh.piggy_bank(104, 90)
        else:
            art = sh.chest(100, 92)
        save(sh.centered(base, art, dy=-5), "Images/UI/" + name, g)
    save(tag_badge(), "Images/UI/badge_tag", g)
    slice_note("Images/UI/badge_tag", 30, 30, 30, 36, shadow=6)
    save(tag_badge(colors=GREEN), "Images/UI/badge_tag_green", g)
    slice_note("Images/UI/badge_tag_green", 30, 30, 30, 36, shadow=6)

    # Common pictures the game asks for by name.
    cg = "Common"
    save(sh.coin(200), "Images/Common/icon_coin", cg)
    for kind in ("undo", "hint", "shuffle"):
        b = help_badge(200, kind)
        save(b, "Images/Common/icon_" + kind, cg)
        save(b, "Images/Common/" + kind, cg)
    for n in range(1, 6):
        pile, _ = sh.coin_pile(260, 210, n, seed=n)
        pile = pile.crop(pile.getbbox())
        pile = pad_to(pile, 260, 220)
        save(pile, "Images/Common/icon_coins_pile_%d" % n, cg)
        save(pile, "Images/Common/coins_pile_%d" % n, cg)
    save(sh.coin(96), "Images/Common/coin", cg)
    save(sh.star(160, True), "Images/Common/star_on", cg)
    save(sh.star(160, False), "Images/Common/star_off", cg)
    save(emoji_icon("🔒", 140, outline=5), "Images/Common/lock", cg)
    save(sh.badge_circle(72), "Images/Common/badge", cg)
    save(sh.piggy_bank(360, 300), "Images/Common/piggy_bank", cg)
    save(sh.chest(360, 330, False), "Images/Common/chest_closed", cg)
    save(sh.chest(360, 330, True), "Images/Common/chest_open", cg)
    save(logo(), "Images/Common/logo", cg)
    save(white_symbol(sh.sym_video(120)), "Images/Common/icon_video", cg)
    save(coin_bar(), "Images/Common/coin_bar", cg)

    # Level list, daily bonus, settings and theme cells.
    lg = "Cells"
    save(level_button(False), "Images/UI/level_bg_active", lg)
    save(level_button(True), "Images/UI/level_bg_locked", lg)
    for st in ("active", "inactive", "collected"):
        save(day_card(st), "Images/UI/day_" + st, lg)
        slice_note("Images/UI/day_" + st, 46, 46, 46, 56, shadow=6)  # the wide tile of day 10 on
    save(green_tick(), "Images/UI/green_tick", lg)
    save(cell_bg(600, 110), "Images/UI/lang_cell_normal", lg)
    slice_note("Images/UI/lang_cell_normal", 40, 40, 40, 46, shadow=6)
    save(cell_bg(600, 110, ORANGE), "Images/UI/lang_cell_active", lg)
    slice_note("Images/UI/lang_cell_active", 40, 40, 40, 46, shadow=6)
    save(cell_bg(400, 520, ("#FFFFFF", "#F1E6D2", "#CDB48B")), "Images/UI/theme_cell_bg", lg)
    slice_note("Images/UI/theme_cell_bg", 46, 46, 46, 56, shadow=6)
    save(cell_bg(300, 380), "Images/UI/shop_cell_small", lg)
    slice_note("Images/UI/shop_cell_small", 46, 46, 46, 56, shadow=6)
    save(cell_bg(980, 380, ("#FFF6D8", "#FFE4A8", "#D9A94E")), "Images/UI/shop_cell_big", lg)
    slice_note("Images/UI/shop_cell_big", 46, 46, 46, 56, shadow=6)

    # Board.
    bgp = "Board"
    tb, body = tile_bg()
    save(tb, "Images/Board/tile_bg", bgp)
    save(tile_shadow(body), "Images/Board/tile_shadow", bgp)
    save(tray_bg(), "Images/Board/tray_bg", bgp)
    slice_note("Images/Board/tray_bg", 60, 60, 60, 74, shadow=6)
    save(tray_cell(), "Images/Board/tray_cell", bgp)
    save(hand(), "Images/Board/hand", bgp)
    top = Image.new("RGBA", (1080, 220), (0, 0, 0, 0))
    top.alpha_composite(vertical_gradient((1080, 220), (20, 10, 40, 150), (20, 10, 40, 0)))
    save(top, "Images/Board/top_bar", bgp)
    bottom = vertical_gradient((1080, 300), (20, 10, 40, 0), (20, 10, 40, 150))
    save(bottom, "Images/Board/bottom_bar", bgp)
    for kind in ("undo", "hint", "shuffle"):
        save(help_badge(170, kind), "Images/Board/help_" + kind, bgp)
    meta = {"tile_bg": {"size": list(tb.size), "face": [4, 2, TILE_W - 4, 2 + TILE_FACE],
                        "icon_offset_px": [0, (tb.height / 2) - (2 + TILE_FACE / 2)],
                        "note": "kind icons (160x160) centre on the face: the face centre is icon_offset_px above "
                                "the picture centre (y up)"},
            "tray_bg": {"size": [1052, 212], "cells": 7, "cell_pitch": 146, "cell_size": 138}}
    with open(os.path.join(IMAGES, "Board", "board.json"), "w") as f:
        json.dump(meta, f, indent=2, sort_keys=True)
        f.write("\n")

    # Wheel.
    wg = "Wheel"
    save(wheel(), "Images/Wheel/wheel", wg)
    save(wheel_pointer(), "Images/Wheel/wheel_pointer", wg)
    with open(os.path.join(IMAGES, "Wheel", "wheel.json"), "w") as f:
        json.dump({"slices": [{"index": i, "kind": k, "value": v, "center_deg_clockwise_from_top": 45 * i}
                              for i, (k, v) in enumerate(WHEEL_SLICES)],
                   "label_radius": 0.40, "icon_radius": 0.68,
                   "note": "turn the wheel 45 x i degrees counter-clockwise to bring slice i under the top pointer"},
                  f, indent=2)
        f.write("\n")

    # Shop and purchase results.
    sg = "Shop"
    for kind in ("deluxe", "growth", "premium"):
        b = bundle(kind)
        save(b, "Images/Popups/BuyResult/bg_bundle_" + kind, sg)
        save(fit(b, 300, 260), "Images/Popups/Shop/pack_" + kind, sg)
    ra = remove_ads()
    save(ra, "Images/Popups/BuyResult/remove_ads", sg)
    save(fit(ra, 300, 260), "Images/Popups/Shop/pack_remove_ads", sg)
    for n in range(1, 4):
        pile, _ = sh.coin_pile(340, 270, {1: 2, 2: 4, 3: 5}[n], seed=10 + n)
        save(pad_to(pile.crop(pile.getbbox()), 340, 280), "Images/Popups/BuyResult/coin_pile_%d" % n, sg)

    write_slices()
    return {"tile_bg": tb, "tile_shadow": tile_shadow(body), "tray_bg": tray_bg(), "tray_cell": tray_cell(),
            "hand": hand()}
