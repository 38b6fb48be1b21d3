"""Drawn building blocks of the UI skin: bevelled boxes, glyph symbols, coins, stars, chests, piggy bank."""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from .common import (SS, emoji, fill_mask, mix, rgba, rounded_mask, shadow_of, star_points,
                     vertical_gradient, outline_of)


def _down(img, w, h):
    return img.resize((w, h), Image.LANCZOS)


def bevel_box(w, h, radius, top, bottom, lip, lip_h=10, border=None, border_w=3, gloss=0.35,
              shadow=True, ellipse=False):
    """A friendly 3D box: gradient face over a darker lip, a gloss on the upper half, a soft shadow.
    Transparent margins of 6 px hold the shadow."""
    m = 6
    W, H = (w + 2 * m) * SS, (h + 2 * m) * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    x0, y0, x1, y1 = m * SS, m * SS, (m + w) * SS - 1, (m + h) * SS - 1
    r = radius * SS

    def mask(box, rad):
        mm = Image.new("L", (W, H), 0)
        d = ImageDraw.Draw(mm)
        if ellipse:
            d.ellipse(box, fill=255)
        else:
            d.rounded_rectangle(box, radius=rad, fill=255)
        return mm

    body = mask((x0, y0, x1, y1), r)
    face_box = (x0, y0, x1, y1 - lip_h * SS)
    face = mask(face_box, r)
    if shadow:
        sh = Image.new("RGBA", (W, H), (0, 0, 0, 0))
        sh.putalpha(body.point(lambda v: v * 90 // 255))
        sh = ImageChops.offset(sh, 0, 4 * SS).filter(ImageFilter.GaussianBlur(4 * SS))
        img.alpha_composite(sh)
    if border:
        img.alpha_composite(fill_mask(body, border))
        inset = border_w * SS
        body_in = mask((x0 + inset, y0 + inset, x1 - inset, y1 - inset), max(1, r - inset))
        face = mask((x0 + inset, y0 + inset, x1 - inset, y1 - lip_h * SS - inset), max(1, r - inset))
    else:
        body_in = body
    img.alpha_composite(fill_mask(body_in, lip))
    img.alpha_composite(fill_mask(face, vertical_gradient((W, H), top, bottom)))
    if gloss:
        fb = face.getbbox()
        gh = (fb[3] - fb[1]) * 0.46
        g = mask((fb[0] + 5 * SS, fb[1] + 4 * SS, fb[2] - 5 * SS, fb[1] + gh), max(1, r - 5 * SS))
        g = ImageChops.multiply(g, face)
        gl = vertical_gradient((W, H), (255, 255, 255, int(255 * gloss)), (255, 255, 255, 0))
        gl_img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
        ys = int(fb[1])
        grad = vertical_gradient((W, int(gh) + 1), (255, 255, 255, int(255 * gloss)), (255, 255, 255, 20))
        gl_img.alpha_composite(grad, (0, ys))
        img.alpha_composite(fill_mask(g, gl_img))
    return _down(img, w + 2 * m, h + 2 * m)


def circle_button(d, top, bottom, lip, border="#FFFFFF"):
    return bevel_box(d, d, d // 2, top, bottom, lip, lip_h=max(6, d // 14), border=border,
                     border_w=max(3, d // 28), ellipse=True)


# ------------------------------------------------------------------------------------- symbols

class Sym:
    """A supersampled square surface for white symbols; all coordinates are 0..1 of the size."""

    def __init__(self, size):
        self.n = size
        self.img = Image.new("RGBA", (size * SS, size * SS), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    def p(self, x, y):
        return (x * self.n * SS, y * self.n * SS)

    def w(self, v):
        return max(1, int(v * self.n * SS))

    def line(self, pts, width, fill):
        pts = [self.p(*q) for q in pts]
        self.d.line(pts, fill=rgba(fill), width=self.w(width), joint="curve")
        r = self.w(width) / 2
        for q in (pts[0], pts[-1]):
            self.d.ellipse((q[0] - r, q[1] - r, q[0] + r, q[1] + r), fill=rgba(fill))

    def poly(self, pts, fill):
        self.d.polygon([self.p(*q) for q in pts], fill=rgba(fill))

    def arc(self, cx, cy, r, a0, a1, width, fill):
        box = (*self.p(cx - r, cy - r), *self.p(cx + r, cy + r))
        self.d.arc(box, a0, a1, fill=rgba(fill), width=self.w(width))

    def ellipse(self, cx, cy, rx, ry, fill):
        self.d.ellipse((*self.p(cx - rx, cy - ry), *self.p(cx + rx, cy + ry)), fill=rgba(fill))

    def rrect(self, x0, y0, x1, y1, r, fill):
        self.d.rounded_rectangle((*self.p(x0, y0), *self.p(x1, y1)), radius=self.w(r), fill=rgba(fill))

    def image(self):
        return _down(self.img, self.n, self.n)


def with_outline(img, width, color):
    out = Image.new("RGBA", (img.width + 2 * width, img.height + 2 * width), (0, 0, 0, 0))
    out.alpha_composite(img, (width, width))
    o = outline_of(out, width, color)
    o.alpha_composite(out)
    return o


def arrow_head(s, tip, direction_deg, size, fill):
    a = math.radians(direction_deg)
    bx, by = tip[0] - size * math.cos(a), tip[1] - size * math.sin(a)
    px, py = -math.sin(a) * size * 0.75, math.cos(a) * size * 0.75
    s.poly([tip, (bx + px, by + py), (bx - px, by - py)], fill)


def sym_undo(size, fill="#FFFFFF"):
    """Undo arrow: a thick U-turn that ends in an arrow head pointing left."""
    s = Sym(size)
    s.arc(0.55, 0.56, 0.25, 270, 90, 0.13, fill)          # right half-circle
    s.line([(0.55, 0.31), (0.34, 0.31)], 0.13, fill)      # top run to the head
    s.line([(0.55, 0.81), (0.30, 0.81)], 0.13, fill)      # bottom tail
    arrow_head(s, (0.10, 0.31), 180, 0.27, fill)
    return s.image()


def sym_shuffle(size, fill="#FFFFFF"):
    s = Sym(size)
    s.line([(0.12, 0.30), (0.32, 0.30), (0.62, 0.70), (0.74, 0.70)], 0.11, fill)
    s.line([(0.12, 0.70), (0.32, 0.70), (0.62, 0.30), (0.74, 0.30)], 0.11, fill)
    arrow_head(s, (0.93, 0.30), 0, 0.22, fill)
    arrow_head(s, (0.93, 0.70), 0, 0.22, fill)
    return s.image()


def sym_close(size, fill="#FFFFFF"):
    s = Sym(size)
    s.line([(0.25, 0.25), (0.75, 0.75)], 0.16, fill)
    s.line([(0.75, 0.25), (0.25, 0.75)], 0.16, fill)
    return s.image()


def sym_play(size, fill="#FFFFFF"):
    s = Sym(size)
    s.poly([(0.32, 0.2), (0.82, 0.5), (0.32, 0.8)], fill)
    return s.image()


def sym_pause(size, fill="#FFFFFF"):
    s = Sym(size)
    s.rrect(0.26, 0.2, 0.42, 0.8, 0.05, fill)
    s.rrect(0.58, 0.2, 0.74, 0.8, 0.05, fill)
    return s.image()


def sym_restart(size, fill="#FFFFFF"):
    s = Sym(size)
    s.arc(0.5, 0.54, 0.29, 300, 235, 0.12, fill)
    ex, ey = 0.5 + 0.29 * math.cos(math.radians(235)), 0.54 + 0.29 * math.sin(math.radians(235))
    arrow_head(s, (ex + 0.16 * math.cos(math.radians(325)), ey + 0.16 * math.sin(math.radians(325))), 325, 0.25, fill)
    return s.image()


def sym_home(size, fill="#FFFFFF"):
    s = Sym(size)
    s.poly([(0.5, 0.14), (0.90, 0.50), (0.10, 0.50)], fill)
    s.rrect(0.22, 0.44, 0.78, 0.86, 0.04, fill)
    s.rrect(0.42, 0.60, 0.58, 0.86, 0.03, (0, 0, 0, 0))
    img = s.image()
    # Cut a door.
    door = Sym(size)
    door.rrect(0.42, 0.60, 0.58, 0.87, 0.03, "#FFFFFF")
    a = ImageChops.subtract(img.getchannel("A"), door.image().getchannel("A"))
    img.putalpha(a)
    return img


def sym_gear(size, fill="#FFFFFF", teeth=8):
    """A cog with rounded teeth and a hole, for the settings button."""
    s = Sym(size)
    pts = []
    for k in range(teeth * 4):
        a = math.radians(k * 360 / (teeth * 4) - 90 + 360 / teeth / 8)
        r = 0.44 if (k % 4) in (0, 1) else 0.33
        pts.append((0.5 + r * math.cos(a), 0.5 + r * math.sin(a)))
    s.poly(pts, fill)
    s.ellipse(0.5, 0.5, 0.36, 0.36, fill)
    img = s.image()
    hole = Sym(size)
    hole.ellipse(0.5, 0.5, 0.15, 0.15, "#FFFFFF")
    img.putalpha(ImageChops.subtract(img.getchannel("A"), hole.image().getchannel("A")))
    return img


def sym_check(size, fill="#FFFFFF"):
    s = Sym(size)
    s.line([(0.2, 0.52), (0.42, 0.74), (0.82, 0.28)], 0.16, fill)
    return s.image()


def sym_speaker(size, on=True, fill="#FFFFFF"):
    s = Sym(size)
    s.rrect(0.14, 0.38, 0.32, 0.62, 0.03, fill)
    s.poly([(0.28, 0.38), (0.52, 0.18), (0.52, 0.82), (0.28, 0.62)], fill)
    if on:
        s.arc(0.52, 0.5, 0.16, 300, 60, 0.07, fill)
        s.arc(0.52, 0.5, 0.30, 300, 60, 0.07, fill)
    return s.image()


def sym_note(size, fill="#FFFFFF"):
    s = Sym(size)
    s.ellipse(0.32, 0.74, 0.13, 0.10, fill)
    s.ellipse(0.72, 0.66, 0.13, 0.10, fill)
    s.line([(0.43, 0.72), (0.43, 0.24)], 0.07, fill)
    s.line([(0.83, 0.64), (0.83, 0.16)], 0.07, fill)
    s.poly([(0.40, 0.20), (0.86, 0.10), (0.86, 0.26), (0.40, 0.36)], fill)
    return s.image()


def slash(img, color="#E53935"):
    """Crosses a symbol out (sound or music off)."""
    n = img.width
    s = Sym(n)
    s.line([(0.12, 0.12), (0.88, 0.88)], 0.16, "#FFFFFF")
    s.line([(0.15, 0.15), (0.85, 0.85)], 0.09, color)
    out = img.copy()
    out.alpha_composite(s.image())
    return out


def sym_video(size, fill="#FFFFFF"):
    """A film camera: the rewarded-video mark."""
    s = Sym(size)
    s.rrect(0.08, 0.28, 0.66, 0.72, 0.08, fill)
    s.poly([(0.66, 0.44), (0.92, 0.28), (0.92, 0.72), (0.66, 0.56)], fill)
    img = s.image()
    tri = Sym(size)
    tri.poly([(0.30, 0.38), (0.48, 0.50), (0.30, 0.62)], "#FFFFFF")
    img.putalpha(ImageChops.subtract(img.getchannel("A"), tri.image().getchannel("A")))
    return img


def sym_plus(size, fill="#FFFFFF"):
    s = Sym(size)
    s.line([(0.5, 0.22), (0.5, 0.78)], 0.18, fill)
    s.line([(0.22, 0.5), (0.78, 0.5)], 0.18, fill)
    return s.image()


def centered(base, sym, dy=0):
    out = base.copy()
    out.alpha_composite(sym, ((base.width - sym.width) // 2, (base.height - sym.height) // 2 + dy))
    return out


def symbol_shadow(sym, color=(0, 0, 0, 90)):
    out = Image.new("RGBA", sym.size, (0, 0, 0, 0))
    out.alpha_composite(shadow_of(sym, 0, color, (0, max(2, sym.width // 30))))
    out.alpha_composite(sym)
    return out


# ------------------------------------------------------------------------------------- objects

def coin(d):
    """A gold coin with a raised rim and a star."""
    S = d * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    dr = ImageDraw.Draw(img)
    dr.ellipse((0, 0, S - 1, S - 1), fill=rgba("#C97A06"))
    dr.ellipse((S * 0.02, S * 0.0, S * 0.98, S * 0.94), fill=rgba("#F5A500"))
    inner = Image.new("L", (S, S), 0)
    ImageDraw.Draw(inner).ellipse((S * 0.12, S * 0.10, S * 0.88, S * 0.84), fill=255)
    img.alpha_composite(fill_mask(inner, vertical_gradient((S, S), "#FFE680", "#F7B500")))
    ring = Image.new("L", (S, S), 0)
    ImageDraw.Draw(ring).ellipse((S * 0.12, S * 0.10, S * 0.88, S * 0.84), outline=255, width=max(1, S // 40))
    img.alpha_composite(fill_mask(ring, "#E09000"))
    st = Image.new("L", (S, S), 0)
    ImageDraw.Draw(st).polygon(star_points(S * 0.5, S * 0.48, S * 0.25, S * 0.11), fill=255)
    img.alpha_composite(fill_mask(ImageChops.offset(st, 0, S // 60), "#D98B00"))
    img.alpha_composite(fill_mask(st, "#FFF3B0"))
    gl = Image.new("L", (S, S), 0)
    ImageDraw.Draw(gl).ellipse((S * 0.22, S * 0.14, S * 0.5, S * 0.30), fill=150)
    img.alpha_composite(fill_mask(gl.filter(ImageFilter.GaussianBlur(S // 40)), "#FFFFFF"))
    return _down(img, d, d)


def coin_pile(w, h, count, seed=0):
    """A pile of coins; count grows the pile (1 = a few coins, 5 = a heap)."""
    import random
    r = random.Random(seed * 31 + count)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    cd = int(w * 0.34)
    coin_img = coin(cd)
    flat = coin_img.resize((cd, int(cd * 0.42)), Image.LANCZOS)
    side = Image.new("RGBA", (cd, int(cd * 0.55)), (0, 0, 0, 0))
    sd = ImageDraw.Draw(side)
    sd.rounded_rectangle((0, int(cd * 0.08), cd - 1, int(cd * 0.55) - 1), radius=int(cd * 0.2), fill=rgba("#D98B00"))
    for i in range(1, 4):
        y = int(cd * 0.08) + i * int(cd * 0.11)
        sd.line((2, y, cd - 3, y), fill=rgba("#B86F00"), width=2)
    stacks = {1: [2, 1], 2: [3, 2, 1], 3: [4, 3, 3, 2], 4: [5, 4, 4, 3, 2], 5: [6, 5, 5, 4, 4, 3]}[count]
    positions = [(0.5, 0.0), (0.28, 0.06), (0.72, 0.06), (0.38, 0.14), (0.62, 0.14), (0.5, 0.2)]
    order = sorted(range(len(stacks)), key=lambda i: positions[i][1])
    step = int(cd * 0.16)
    base_y = int(h * 0.86)
    layer = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    for i in order:
        fx, fy = positions[i]
        cx = int(w * fx + r.uniform(-3, 3))
        by = base_y - int(h * 0.12) + int(fy * h * 0.6)
        n = stacks[i]
        for k in range(n):
            y = by - k * step
            layer.alpha_composite(side, (cx - cd // 2, y - side.height // 2 + int(cd * 0.12)))
            layer.alpha_composite(flat, (cx - cd // 2 + r.randint(-2, 2), y - flat.height // 2))
    img.alpha_composite(shadow_of(layer, 5, (0, 0, 0, 80), (0, 5)))
    img.alpha_composite(layer)
    # A standing coin in front for bigger piles.
    if count >= 3:
        stand = coin(int(cd * 1.05))
        img.alpha_composite(stand, (int(w * 0.62), h - stand.height - 2))
    bbox = img.getbbox()
    return img, bbox


def star(d, lit=True):
    S = d * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    pts = star_points(S / 2, S * 0.53, S * 0.48, S * 0.22)
    m = Image.new("L", (S, S), 0)
    ImageDraw.Draw(m).polygon(pts, fill=255)
    m = m.filter(ImageFilter.GaussianBlur(S // 60)).point(lambda v: 255 if v > 110 else 0)
    if lit:
        outer, top, bottom, hi = "#D66A00", "#FFE45C", "#FFA800", "#FFF8C4"
    else:
        outer, top, bottom, hi = "#5E6A80", "#B9C2D3", "#8C97AD", "#DDE3EE"
    img.alpha_composite(fill_mask(m, outer))
    inner = m.filter(ImageFilter.MinFilter(max(3, (S // 22) | 1)))
    img.alpha_composite(fill_mask(inner, vertical_gradient((S, S), top, bottom)))
    g = Image.new("L", (S, S), 0)
    ImageDraw.Draw(g).polygon(star_points(S / 2, S * 0.45, S * 0.30, S * 0.12), fill=120)
    g = ImageChops.multiply(g.filter(ImageFilter.GaussianBlur(S // 30)), inner)
    img.alpha_composite(fill_mask(g, hi))
    return _down(img, d, d)


def chest(w, h, open_=False):
    """The chest of stars: a wooden chest with gold bands and a star lock; open, it glows with coins."""
    S = SS
    W, H = w * S, h * S
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    bx0, bx1 = W * 0.10, W * 0.90
    by0, by1 = H * 0.46, H * 0.94
    if open_:
        # Glow and rays behind the open chest.
        glow = Image.new("RGBA", (W, H), (255, 240, 150, 0))
        gd = ImageDraw.Draw(glow)
        for i in range(12):
            a = math.radians(-90 + (i - 5.5) * 14)
            gd.polygon([(W / 2, H * 0.48), (W / 2 + math.cos(a - 0.08) * W, H * 0.48 + math.sin(a - 0.08) * W),
                        (W / 2 + math.cos(a + 0.08) * W, H * 0.48 + math.sin(a + 0.08) * W)],
                       fill=(255, 226, 110, 110))
        gd.ellipse((W * 0.2, H * 0.18, W * 0.8, H * 0.72), fill=(255, 222, 100, 170))
        fade = Image.new("L", (W, H), 0)
        # The glow fades out before the picture's edges, so no straight cut shows.
        ImageDraw.Draw(fade).ellipse((W * 0.12, H * 0.06, W * 0.88, H * 0.78), fill=255)
        fade = fade.filter(ImageFilter.GaussianBlur(22 * S))
        glow = glow.filter(ImageFilter.GaussianBlur(6 * S))
        glow.putalpha(ImageChops.multiply(glow.getchannel("A"), fade))
        img.alpha_composite(glow)
        # Lid flung back.
        d.rounded_rectangle((bx0 + W * 0.02, H * 0.08, bx1 - W * 0.02, H * 0.40), radius=24 * S, fill=rgba("#6B3410"))
        d.rounded_rectangle((bx0 + W * 0.05, H * 0.11, bx1 - W * 0.05, H * 0.37), radius=20 * S, fill=rgba("#8A4A1C"))
        for fx in (0.24, 0.76):
            d.rectangle((W * fx - W * 0.04, H * 0.08, W * fx + W * 0.04, H * 0.40), fill=rgba("#F2B51D"))
        # Inside.
        d.rounded_rectangle((bx0, H * 0.38, bx1, H * 0.56), radius=12 * S, fill=rgba("#3D1C08"))
        for i, (cx, cy) in enumerate([(0.3, 0.44), (0.42, 0.40), (0.55, 0.42), (0.68, 0.45), (0.48, 0.47), (0.36, 0.49), (0.62, 0.50)]):
            c = coin(int(w * 0.2)).resize((int(w * 0.2) * S, int(w * 0.2) * S), Image.LANCZOS)
            img.alpha_composite(c, (int(W * cx - c.width / 2), int(H * cy - c.height / 2)))
    else:
        # Domed lid.
        d.rounded_rectangle((bx0, H * 0.14, bx1, H * 0.58), radius=60 * S, fill=rgba("#6B3410"))
        d.rounded_rectangle((bx0 + 6 * S, H * 0.14 + 6 * S, bx1 - 6 * S, H * 0.58), radius=54 * S, fill=rgba("#9C5421"))
        d.rectangle((bx0, H * 0.40, bx1, H * 0.50), fill=rgba("#6B3410"))
    # Body.
    d.rounded_rectangle((bx0, by0, bx1, by1), radius=18 * S, fill=rgba("#6B3410"))
    body = Image.new("L", (W, H), 0)
    ImageDraw.Draw(body).rounded_rectangle((bx0 + 6 * S, by0 + 6 * S, bx1 - 6 * S, by1 - 6 * S), radius=14 * S, fill=255)
    img.alpha_composite(fill_mask(body, vertical_gradient((W, H), "#C0732F", "#7E3F14")))
    for k in range(1, 3):
        y = by0 + (by1 - by0) * k / 3
        d.line((bx0 + 8 * S, y, bx1 - 8 * S, y), fill=rgba("#6B3410"), width=3 * S)
    # Gold bands and corner plates.
    for fx in (0.24, 0.76):
        top = H * (0.40 if open_ else 0.18)
        d.rectangle((W * fx - W * 0.045, top, W * fx + W * 0.045, by1), fill=rgba("#C98A0B"))
        d.rectangle((W * fx - W * 0.032, top, W * fx + W * 0.032, by1), fill=rgba("#F7C531"))
    d.rectangle((bx0, by0 - 4 * S, bx1, by0 + 10 * S), fill=rgba("#C98A0B"))
    d.rectangle((bx0, by0, bx1, by0 + 6 * S), fill=rgba("#F7C531"))
    # Star lock.
    lw = W * 0.18
    d.rounded_rectangle((W / 2 - lw / 2, by0 - lw * 0.35, W / 2 + lw / 2, by0 + lw * 0.75), radius=10 * S, fill=rgba("#C98A0B"))
    d.rounded_rectangle((W / 2 - lw / 2 + 4 * S, by0 - lw * 0.35 + 4 * S, W / 2 + lw / 2 - 4 * S, by0 + lw * 0.75 - 4 * S),
                        radius=8 * S, fill=rgba("#FFD54A"))
    st = star(int(lw / S * 0.8)).resize((int(lw * 0.8), int(lw * 0.8)), Image.LANCZOS)
    img.alpha_composite(st, (int(W / 2 - st.width / 2), int(by0 + lw * 0.2 - st.height / 2)))
    out = _down(img, w, h)
    final = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    final.alpha_composite(shadow_of(out, 5, (0, 0, 0, 90), (0, 5)))
    final.alpha_composite(out)
    return final


def piggy_bank(w, h):
    S = SS
    W, H = w * S, h * S
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    pink_d, pink, pink_l = rgba("#D9577F"), rgba("#F48FB1"), rgba("#FFC4D8")
    outline = rgba("#B8406A")

    def ear(pts, face):
        m = Image.new("L", (W, H), 0)
        ImageDraw.Draw(m).polygon(pts, fill=255)
        m = m.filter(ImageFilter.GaussianBlur(5 * S)).point(lambda v: 255 if v > 110 else 0)
        img.alpha_composite(fill_mask(m.filter(ImageFilter.MaxFilter(7)), outline))
        img.alpha_composite(fill_mask(m, face))

    def leg(fx, face):
        d.rounded_rectangle((W * fx - W * 0.055 - 3 * S, H * 0.64, W * fx + W * 0.055 + 3 * S, H * 0.91 + 3 * S),
                            radius=14 * S, fill=outline)
        d.rounded_rectangle((W * fx - W * 0.055, H * 0.64, W * fx + W * 0.055, H * 0.91), radius=12 * S, fill=face)
        d.rounded_rectangle((W * fx - W * 0.055, H * 0.85, W * fx + W * 0.055, H * 0.91), radius=8 * S,
                            fill=rgba("#C9577E"))

    # Far legs and far ear first, a shade darker, so the pig has depth.
    leg(0.30, rgba("#E6789F"))
    leg(0.66, rgba("#E6789F"))
    ear([(W * 0.55, H * 0.32), (W * 0.60, H * 0.09), (W * 0.70, H * 0.28)], rgba("#E6789F"))
    # Curly tail.
    for r0, a0, a1 in ((0.055, 20, 320), (0.025, 150, 420)):
        cx, cy = W * 0.095, H * 0.43
        d.arc((cx - W * r0, cy - W * r0, cx + W * r0, cy + W * r0), a0, a1, fill=outline, width=5 * S)
    # Body.
    body = Image.new("L", (W, H), 0)
    ImageDraw.Draw(body).ellipse((W * 0.10, H * 0.22, W * 0.90, H * 0.82), fill=255)
    img.alpha_composite(fill_mask(body.filter(ImageFilter.MaxFilter(9)), outline))
    img.alpha_composite(fill_mask(body, vertical_gradient((W, H), "#FFC1D6", "#EE7FA6")))
    leg(0.38, pink)
    leg(0.74, pink)
    # Near ear, folded forward.
    ear([(W * 0.62, H * 0.33), (W * 0.70, H * 0.07), (W * 0.80, H * 0.33)], pink)
    d.polygon([(W * 0.665, H * 0.30), (W * 0.70, H * 0.15), (W * 0.755, H * 0.30)], fill=rgba("#FFB3CB"))
    # Snout.
    d.ellipse((W * 0.80, H * 0.40, W * 0.98, H * 0.64), fill=pink_d)
    d.ellipse((W * 0.815, H * 0.415, W * 0.965, H * 0.625), fill=pink)
    for fy in (0.445, 0.545):
        d.ellipse((W * 0.875, H * fy, W * 0.91, H * fy + H * 0.05), fill=pink_d)
    # Eye and cheek.
    d.ellipse((W * 0.68, H * 0.36, W * 0.74, H * 0.44), fill=rgba("#3A2030"))
    d.ellipse((W * 0.70, H * 0.37, W * 0.72, H * 0.40), fill=(255, 255, 255, 255))
    cheek = Image.new("L", (W, H), 0)
    ImageDraw.Draw(cheek).ellipse((W * 0.64, H * 0.49, W * 0.77, H * 0.58), fill=150)
    img.alpha_composite(fill_mask(cheek.filter(ImageFilter.GaussianBlur(4 * S)), "#FF6F9C"))
    # Coin slot and gloss.
    d.rounded_rectangle((W * 0.36, H * 0.24, W * 0.56, H * 0.29), radius=6 * S, fill=rgba("#A8355C"))
    gl = Image.new("L", (W, H), 0)
    ImageDraw.Draw(gl).ellipse((W * 0.22, H * 0.30, W * 0.48, H * 0.44), fill=120)
    img.alpha_composite(fill_mask(gl.filter(ImageFilter.GaussianBlur(8 * S)), "#FFFFFF"))
    # A coin dropping in.
    c = coin(int(w * 0.22)).resize((int(w * 0.22) * S, int(w * 0.22) * S), Image.LANCZOS)
    img.alpha_composite(c, (int(W * 0.46 - c.width / 2), int(H * 0.0)))
    out = _down(img, w, h)
    final = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    final.alpha_composite(shadow_of(out, 5, (0, 0, 0, 80), (0, 4)))
    final.alpha_composite(out)
    return final


def badge_circle(d, color="#F0433A"):
    return bevel_box(d, d, d // 2, mix(color, "#FFFFFF", 0.25), color, mix(color, "#000000", 0.3),
                     lip_h=max(3, d // 16), border="#FFFFFF", border_w=max(3, d // 14), ellipse=True, gloss=0.3)
