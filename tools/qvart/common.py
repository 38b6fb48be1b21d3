"""Shared helpers of the asset tools: paths, deterministic PNG output, emoji and text rendering, shapes."""
import math
import os
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RES = os.path.join(ROOT, "assets", "Resources")
IMAGES = os.path.join(RES, "Images")
SOUNDS = os.path.join(RES, "Sounds")
ANIMS = os.path.join(RES, "Animations")
DOCS = os.path.join(ROOT, "docs")

EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
SANS_BOLD = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"
SANS_BLACK = "/usr/share/fonts/truetype/noto/NotoSans-Black.ttf"

# Every written picture, in order, for the contact sheet: (group, asset name, path).
WRITTEN = []

SS = 4  # supersampling factor for drawn shapes


def rgba(hex_or_tuple, a=255):
    if isinstance(hex_or_tuple, tuple):
        return hex_or_tuple if len(hex_or_tuple) == 4 else hex_or_tuple + (a,)
    h = hex_or_tuple.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


def mix(c1, c2, t):
    c1, c2 = rgba(c1), rgba(c2)
    return tuple(int(round(c1[i] + (c2[i] - c1[i]) * t)) for i in range(4))


def save(img, rel, group):
    """Writes a picture under Resources/ (rel without extension), with no metadata so reruns are identical."""
    path = os.path.join(RES, rel + ".png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if img.mode not in ("RGBA", "RGB"):
        img = img.convert("RGBA")
    img.save(path, format="PNG", optimize=True)
    WRITTEN.append((group, rel, path))
    return path


def save_doc(img, name):
    path = os.path.join(DOCS, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, format="PNG", optimize=True)
    return path


# ---------------------------------------------------------------- emoji and text

_emoji_font = None


def emoji(ch, size):
    """Renders one emoji (Noto Color Emoji, drawn at its native 109 px strike) scaled to fit size x size."""
    global _emoji_font
    if _emoji_font is None:
        _emoji_font = ImageFont.truetype(EMOJI_FONT, 109)
    canvas = Image.new("RGBA", (200, 200), (0, 0, 0, 0))
    ImageDraw.Draw(canvas).text((20, 20), ch, font=_emoji_font, embedded_color=True)
    box = canvas.getbbox()
    if box is None:
        raise ValueError("emoji %r renders nothing" % ch)
    glyph = canvas.crop(box)
    scale = size / max(glyph.width, glyph.height)
    w, h = max(1, round(glyph.width * scale)), max(1, round(glyph.height * scale))
    glyph = glyph.resize((w, h), Image.LANCZOS)
    out = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    out.alpha_composite(glyph, ((size - w) // 2, (size - h) // 2))
    return out


def has_glyph(ch):
    """True when the emoji font draws something for ch (missing glyphs give an empty box)."""
    try:
        emoji(ch, 32)
        return True
    except ValueError:
        return False


def font(size, black=False):
    path = SANS_BLACK if black and os.path.exists(SANS_BLACK) else SANS_BOLD
    return ImageFont.truetype(path, size)


def text_image(text, size, fill, outline=None, outline_w=0, shadow=None, black=False):
    """A tight picture of bold text with an optional outline and drop shadow."""
    f = font(size, black)
    pad = outline_w + size // 4 + 4
    d = ImageDraw.Draw(Image.new("RGBA", (1, 1)))
    l, t, r, b = d.textbbox((0, 0), text, font=f, stroke_width=outline_w)
    w, h = r - l + 2 * pad, b - t + 2 * pad
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    if shadow:
        sh = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        ImageDraw.Draw(sh).text((pad - l, pad - t + max(2, size // 14)), text, font=f, fill=rgba(shadow),
                                stroke_width=outline_w, stroke_fill=rgba(shadow))
        img.alpha_composite(sh.filter(ImageFilter.GaussianBlur(max(1, size // 30))))
    dr = ImageDraw.Draw(img)
    dr.text((pad - l, pad - t), text, font=f, fill=rgba(fill) if not isinstance(fill, Image.Image) else None,
            stroke_width=outline_w, stroke_fill=rgba(outline) if outline else None)
    return img.crop(img.getbbox())


# ---------------------------------------------------------------- shapes (drawn at SS x, then reduced)

class Canvas:
    """A supersampled RGBA drawing surface; .image() returns it at its final size."""

    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), rgba(bg))
        self.draw = ImageDraw.Draw(self.img)

    def s(self, v):
        return v * SS

    def layer(self):
        return Image.new("RGBA", self.img.size, (0, 0, 0, 0))

    def paste(self, layer):
        self.img.alpha_composite(layer)

    def image(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def rounded_mask(size, box, radius):
    """An L mask with a rounded rectangle (box in mask pixels)."""
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).rounded_rectangle(box, radius=radius, fill=255)
    return m


def vertical_gradient(size, top, bottom, mid=None):
    w, h = size
    grad = Image.new("RGBA", (1, h))
    for y in range(h):
        t = y / max(1, h - 1)
        if mid is not None:
            c = mix(top, mid, t * 2) if t < 0.5 else mix(mid, bottom, (t - 0.5) * 2)
        else:
            c = mix(top, bottom, t)
        grad.putpixel((0, y), c)
    return grad.resize((w, h), Image.BILINEAR)


def radial_gradient(size, inner, outer, center=None, radius=None):
    w, h = size
    cx, cy = center if center else (w / 2, h / 2)
    r = radius if radius else math.hypot(w, h) / 2
    small = (max(2, w // 4), max(2, h // 4))
    g = Image.new("RGBA", small)
    px = g.load()
    for y in range(small[1]):
        for x in range(small[0]):
            d = math.hypot(x * 4 - cx, y * 4 - cy) / r
            px[x, y] = mix(inner, outer, min(1.0, d))
    return g.resize((w, h), Image.BILINEAR)


def fill_mask(mask, paint):
    """paint (a colour or an RGBA picture) cut out by mask."""
    if not isinstance(paint, Image.Image):
        paint = Image.new("RGBA", mask.size, rgba(paint))
    out = paint.copy()
    a = ImageChops.multiply(out.getchannel("A"), mask)
    out.putalpha(a)
    return out


def shadow_of(img, blur, color=(0, 0, 0, 110), offset=(0, 0)):
    """A blurred drop shadow of img's alpha, same size as img (offset in pixels)."""
    a = img.getchannel("A")
    sh = Image.new("RGBA", img.size, rgba(color))
    sh.putalpha(ImageChops.multiply(a, Image.new("L", img.size, rgba(color)[3])))
    moved = Image.new("RGBA", img.size, (0, 0, 0, 0))
    moved.alpha_composite(sh, (int(offset[0]), int(offset[1])) if offset[0] >= 0 and offset[1] >= 0 else (0, 0))
    if offset[0] < 0 or offset[1] < 0:
        moved = ImageChops.offset(sh, int(offset[0]), int(offset[1]))
    return moved.filter(ImageFilter.GaussianBlur(blur)) if blur else moved


def outline_of(img, width, color):
    """A solid outline around img's alpha, same size as img."""
    a = img.getchannel("A").point(lambda v: 255 if v > 40 else 0)
    grown = a.filter(ImageFilter.MaxFilter(width * 2 + 1)).filter(ImageFilter.GaussianBlur(0.8))
    out = Image.new("RGBA", img.size, rgba(color))
    out.putalpha(ImageChops.multiply(grown, Image.new("L", img.size, rgba(color)[3])))
    return out


def pad_to(img, w, h):
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    out.alpha_composite(img, ((w - img.width) // 2, (h - img.height) // 2))
    return out


def fit(img, w, h):
    s = min(w / img.width, h / img.height)
    return img.resize((max(1, round(img.width * s)), max(1, round(img.height * s))), Image.LANCZOS)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def rng(seed):
    return random.Random(seed)
