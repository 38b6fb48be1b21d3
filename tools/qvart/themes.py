"""Theme pictures: the 20 kind icons, the board background and the theme-choice picture of each theme."""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from .common import (Canvas, SS, emoji, fill_mask, mix, rgba, rng, rounded_mask, save, shadow_of,
                     vertical_gradient, radial_gradient)

# Kinds 1..20 of each theme. Picked so that no two share a silhouette: players with red-green or
# blue-yellow colour blindness must tell them apart by shape alone.
THEMES = [
    ("Fruits", "🍎 🍐 🍋 🍌 🍉 🍇 🍓 🍒 🍄 🍍 🥥 🥝 🍆 🥑 🌰 🥕 🌽 🧄 🥦 🥨",
     ("#FFB36B", "#F0627A", "#A3285E")),
    ("Chinese", "🐉 🏮 🐓 🥮 🥟 🥢 🍵 🎋 🐼 🪭 🀄 🧨 🏯 🍜 🧋 🪷 🥡 🍊 ☯️ 🐅",
     ("#E04A3A", "#A3162A", "#4E0717")),
    ("Animals", "🐶 🐱 🐰 🐼 🐷 🦁 🐸 🐑 🐨 🐘 🦒 🐢 🐧 🦉 🐌 🦋 🐝 🐞 🦔 🦜",
     ("#8CCB5E", "#3E9651", "#1D5A3A")),
    ("Beach", "⛱️ 🌴 🐚 🦀 🩴 👙 🕶️ 🍦 🐬 🥥 🏄 🌊 ☀️ ⛵ 🪣 🛟 🏐 🍉 🦩 🧴",
     ("#56D3E8", "#2A9FCF", "#17609E")),
    ("Aqua", "🐠 🐡 🦈 🏝️ 🐳 🐙 🤿 💎 🦞 🦀 🐚 🪸 🪼 🦭 🐢 ⚓ 🔱 🚢 🫧 🦦",
     ("#2C8FE0", "#15539E", "#0A2552")),
    ("Cars", "🚗 🛞 🚌 🚠 🚓 🚑 🚒 🏁 🚧 🚜 🏍️ 🛵 🚲 🛴 🚂 ✈️ 🚁 🚀 ⛽ 🚦",
     ("#7A93A8", "#46617A", "#1F3245")),
    ("Toys", "🧸 🦖 🪁 🎈 🎁 🧩 🎲 🪆 🤖 ⚽ 🎺 🎨 🥁 🎮 🧱 🎯 🎳 🛹 🎠 🎸",
     ("#A77BF0", "#6A44C8", "#33207A")),
    ("Fashion", "👗 👠 👜 👒 🎩 🕶️ 💄 💍 👑 👔 👖 👚 🧤 🧦 👟 👢 🎀 🌂 🧢 ⌚",
     ("#F59AC0", "#D24A8A", "#7A1650")),
]

ICON = 160        # icon picture size
ICON_ART = 124    # the emoji inside it; the rest is margin for the tile face


def theme_kinds(name):
    for n, kinds, _ in THEMES:
        if n == name:
            return kinds.split()
    raise KeyError(name)


def folder(name):
    return "Images/Themes/" + name.lower() + "/"


def kind_icon(ch):
    """One kind icon: the emoji centred with a soft contact shadow so it lifts off the light tile face."""
    art = emoji(ch, ICON_ART)
    img = Image.new("RGBA", (ICON, ICON), (0, 0, 0, 0))
    off = (ICON - ICON_ART) // 2
    layer = Image.new("RGBA", (ICON, ICON), (0, 0, 0, 0))
    layer.alpha_composite(art, (off, off))
    img.alpha_composite(shadow_of(layer, 3, (60, 40, 20, 70), (0, 4)))
    img.alpha_composite(layer)
    return img


def background(name, kinds, colors, size=(1080, 1920), seed=0):
    """A portrait board background: soft vertical gradient, a faint pattern of the theme's own
    silhouettes, light bokeh and a vignette; dark enough that the light tiles stand out."""
    w, h = size
    top, mid, bottom = colors
    img = vertical_gradient(size, top, bottom, mid)
    r = rng(1000 + seed)

    # Bokeh: large, very soft light discs.
    bokeh = Image.new("RGBA", size, (255, 255, 255, 0))
    d = ImageDraw.Draw(bokeh)
    for _ in range(14):
        cx, cy, rad = r.uniform(0, w), r.uniform(0, h), r.uniform(80, 260)
        d.ellipse((cx - rad, cy - rad, cx + rad, cy + rad), fill=(255, 255, 255, r.randint(10, 24)))
    img.alpha_composite(bokeh.filter(ImageFilter.GaussianBlur(40)))

    # Pattern of the theme's silhouettes on a staggered grid, white at low alpha.
    pattern = Image.new("RGBA", size, (0, 0, 0, 0))
    cell = 180
    rows, cols = h // cell + 2, w // cell + 2
    for row in range(rows):
        for col in range(cols):
            ch = kinds[(row * 7 + col * 3) % len(kinds)]
            s = r.randint(74, 96)
            sil = emoji(ch, s).getchannel("A")
            sil = sil.rotate(r.uniform(-25, 25), resample=Image.BICUBIC, expand=True)
            tile = Image.new("RGBA", sil.size, (255, 255, 255, 0))
            tile.putalpha(sil.point(lambda v: v * 20 // 255))
            x = int(col * cell + (cell // 2 if row % 2 else 0) - cell / 2 + r.uniform(-16, 16))
            y = int(row * cell - cell / 2 + r.uniform(-16, 16))
            _paste_clipped(pattern, tile, x, y)
    img.alpha_composite(pattern)

    # Vignette keeps the eye in the middle where the board sits.
    vig = radial_gradient(size, (0, 0, 0, 0), (0, 0, 0, 110), (w / 2, h * 0.48), math.hypot(w, h) * 0.62)
    img.alpha_composite(vig)
    return img.convert("RGB")


def _paste_clipped(dst, src, x, y):
    sx, sy = max(0, -x), max(0, -y)
    if sx >= src.width or sy >= src.height:
        return
    dst.alpha_composite(src.crop((sx, sy, src.width, src.height)), (max(0, x), max(0, y)))


def theme_picture(name, bg, icons, tile_face):
    """The theme-choice card: the theme's background with a few of its tiles, rounded corners."""
    w, h = 360, 480
    card = bg.convert("RGBA").resize((540, 960), Image.LANCZOS).crop((90, 240, 450, 720))
    layout = [(0, 108, 98, -8), (3, 232, 98, 6), (7, 108, 240, 5), (11, 232, 240, -6), (15, 170, 360, 0)]
    for k, cx, cy, rot in layout:
        t = tile_face.copy()
        t.alpha_composite(icons[k].resize((t.width, t.width), Image.LANCZOS), (0, 0))
        t = t.resize((118, round(118 * t.height / t.width)), Image.LANCZOS)
        t = t.rotate(rot, resample=Image.BICUBIC, expand=True)
        card.alpha_composite(shadow_of(_pad(t, 24), 8, (0, 0, 0, 120), (0, 8)),
                             (int(cx - t.width / 2) - 24 + 10, int(cy - t.height / 2) - 24 + 10))
        card.alpha_composite(t, (int(cx - t.width / 2) + 10, int(cy - t.height / 2) + 10))
    mask = rounded_mask((w * SS, h * SS), (0, 0, w * SS - 1, h * SS - 1), 40 * SS).resize((w, h), Image.LANCZOS)
    card.putalpha(ImageChops.multiply(card.getchannel("A"), mask))
    return card


def _pad(img, p):
    out = Image.new("RGBA", (img.width + 2 * p, img.height + 2 * p), (0, 0, 0, 0))
    out.alpha_composite(img, (p, p))
    return out


def build(tile_face):
    """Writes every theme picture; returns {theme: (bg, [icons])} for previews."""
    out = {}
    for i, (name, kinds, colors) in enumerate(THEMES):
        ks = kinds.split()
        assert len(ks) == 20 and len(set(ks)) == 20, name
        icons = []
        for k, ch in enumerate(ks, start=1):
            icon = kind_icon(ch)
            save(icon, folder(name) + str(k), "Theme " + name)
            icons.append(icon)
        bg = background(name, ks, colors, seed=i)
        save(bg, folder(name) + "bg", "Theme " + name)
        pic = theme_picture(name, bg, icons, tile_face)
        save(pic, "Images/Popups/ThemeSelect/theme_" + name.lower(), "Theme choice")
        out[name] = (bg, icons)
    return out
