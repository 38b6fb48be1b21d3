"""The house-ad creatives: full-screen interstitials and an app-open picture, the frames of the
rewarded video and the bottom banner. They promote the game itself (themes, the daily bonus, the
wheel), drawn from the game's own pictures. They carry no words; the ad view marks each one as an ad
in the player's language. Deterministic: a rerun writes the same bytes.

    /usr/bin/python3 -m tools.qvart.ads
"""
import math
import os
import sys

from PIL import Image, ImageDraw

from . import common

OUT = "Images/Ads/"
W, H = 720, 1280          # full-screen portrait (the ad view keeps the aspect, letterboxed)
BW, BH = 960, 150         # banner
FRAMES = 6


def _load(rel, size=None):
    path = os.path.join(common.RES, rel + ".png")
    img = Image.open(path).convert("RGBA")
    if size:
        img = common.fit(img, *size) if hasattr(common, "fit") else img.resize(size, Image.LANCZOS)
    return img


def _tile(kind, theme, size):
    """A tile of the board with a kind's picture on it."""
    bg = _load("Images/Board/tile_bg").resize((size, int(size * 1.1)), Image.LANCZOS)
    icon = _load("Images/Themes/%s/%d" % (theme, kind))
    icon.thumbnail((int(size * 0.72), int(size * 0.72)), Image.LANCZOS)
    out = bg.copy()
    out.alpha_composite(icon, ((bg.width - icon.width) // 2, (int(size * 0.98) - icon.height) // 2))
    return out


def _backdrop(top, bottom, w=W, h=H):
    return common.vertical_gradient((w, h), common.rgba(top), common.rgba(bottom))


def _title(img, text, y, size, fill=(255, 255, 255, 255)):
    t = common.text_image(text, size, fill, outline=(40, 20, 70, 255), outline_w=max(2, size // 14),
                          shadow=(0, 0, 0, 140), black=True)
    img.alpha_composite(t, ((img.width - t.width) // 2, y))


def _button(img, y, label_img):
    btn = _load("Images/UI/btn_primary").resize((420, 140), Image.LANCZOS)
    img.alpha_composite(btn, ((img.width - btn.width) // 2, y))
    img.alpha_composite(label_img, ((img.width - label_img.width) // 2, y + (btn.height - label_img.height) // 2 - 6))


def _play_mark():
    # A triangle "play" sign: no words, so it reads in every language.
    m = Image.new("RGBA", (70, 70), (0, 0, 0, 0))
    ImageDraw.Draw(m).polygon([(14, 6), (64, 35), (14, 64)], fill=(255, 255, 255, 255))
    return m


def _logo(img, y, width):
    logo = _load("Images/Common/logo")
    logo.thumbnail((width, width), Image.LANCZOS)
    img.alpha_composite(logo, ((img.width - logo.width) // 2, y))
    return logo.height


def interstitial(variant):
    if variant == 1:
        img = _backdrop("#3b1c78", "#0e0a2a")
        h = _logo(img, 120, 520)
        rng = common.rng(11)
        themes = ["fruits", "animals", "aqua", "toys"]
        for row in range(3):
            for col in range(4):
                k = 1 + (row * 4 + col) % 20
                t = _tile(k, themes[(row + col) % 4], 130)
                x = 60 + col * 155 + (row % 2) * 20
                y = 200 + h + row * 150 + rng.randint(-6, 6)
                img.alpha_composite(t, (x, y))
    else:
        img = _backdrop("#0f6a7a", "#06202e")
        h = _logo(img, 110, 420)
        themes = ["chinese", "beach", "cars", "fashion"]
        for i, th in enumerate(themes):
            t = _tile(3 + i * 4, th, 190)
            x = 70 + (i % 2) * 380
            y = 160 + h + (i // 2) * 230
            img.alpha_composite(t.rotate(-8 + 16 * (i % 2), resample=Image.BICUBIC, expand=True), (x, y))
    _button(img, 1040, _play_mark())
    return img


def app_open():
    img = _backdrop("#ff8a3d", "#7a1f4b")
    h = _logo(img, 180, 600)
    wheel = _load("Images/Wheel/wheel")
    wheel.thumbnail((520, 520), Image.LANCZOS)
    img.alpha_composite(wheel, ((W - wheel.width) // 2, 260 + h))
    coin = _load("Images/Common/coins_pile_5")
    coin.thumbnail((220, 220), Image.LANCZOS)
    img.alpha_composite(coin, (W - coin.width - 40, 260 + h + wheel.height - 120))
    _button(img, 1080, _play_mark())
    return img


def video_frame(n):
    """One frame of the rewarded video: tiles fly into a tray and a triple pops, in six steps."""
    img = _backdrop("#233a8c", "#0b1236")
    h = _logo(img, 90, 360)
    tray = _load("Images/Board/tray_bg").resize((640, 130), Image.LANCZOS)
    ty = 980
    img.alpha_composite(tray, ((W - tray.width) // 2, ty))
    kinds = [5, 5, 5, 9, 12]
    # Tiles on the board above, some of them flown into the tray by frame n.
    landed = min(n, 3)
    for i, k in enumerate(kinds):
        t = _tile(k, "fruits", 120)
        if i < landed and n < 5:
            x, y = 48 + i * 90, ty + 5
            img.alpha_composite(t.resize((84, 92), Image.LANCZOS), (x + 6, y))
        elif i >= 3 or n >= 5 or i >= landed:
            if i < 3 and n >= 5:
                continue  # the triple is gone
            x = 90 + i * 115
            y = 300 + h + int(40 * math.sin(i + n * 0.6))
            img.alpha_composite(t, (x, y))
    if n == 4 or n == 5:
        # The match burst.
        burst = Image.new("RGBA", (W, H), (0, 0, 0, 0))
        d = ImageDraw.Draw(burst)
        cx, cy, r = 180, ty + 50, 60 + 40 * (n - 3)
        for a in range(0, 360, 30):
            x2 = cx + r * math.cos(math.radians(a))
            y2 = cy + r * math.sin(math.radians(a))
            d.line((cx, cy, x2, y2), fill=(255, 230, 90, 230), width=10)
        img.alpha_composite(burst)
    star = _load("Images/Common/star_on")
    star.thumbnail((90, 90), Image.LANCZOS)
    for i in range(3):
        if n >= 5 or i < n // 2:
            img.alpha_composite(star, (W // 2 - 150 + i * 105, 760))
    return img


def banner():
    img = _backdrop("#2c1a66", "#140b33", BW, BH)
    logo = _load("Images/Common/logo")
    logo.thumbnail((300, 120), Image.LANCZOS)
    img.alpha_composite(logo, (130, (BH - logo.height) // 2))
    for i, k in enumerate((4, 4, 4)):
        t = _tile(k, "animals", 96)
        img.alpha_composite(t, (470 + i * 104, (BH - t.height) // 2))
    btn = _load("Images/UI/btn_primary").resize((130, 96), Image.LANCZOS)
    img.alpha_composite(btn, (BW - 160, (BH - 96) // 2))
    p = _play_mark().resize((46, 46), Image.LANCZOS)
    img.alpha_composite(p, (BW - 160 + (130 - 46) // 2 + 4, (BH - 46) // 2 - 3))
    return img


def build():
    common.save(interstitial(1), OUT + "interstitial_1", "ads")
    common.save(interstitial(2), OUT + "interstitial_2", "ads")
    common.save(app_open(), OUT + "app_open", "ads")
    for n in range(1, FRAMES + 1):
        common.save(video_frame(n - 1), OUT + "video_%d" % n, "ads")
    common.save(banner(), OUT + "banner", "ads")


NAMES = [OUT + n for n in ["interstitial_1", "interstitial_2", "app_open", "banner"] +
         ["video_%d" % i for i in range(1, FRAMES + 1)]]


def main():
    build()
    print("qvart.ads: wrote %d creatives" % len(common.WRITTEN))
    return 0


if __name__ == "__main__":
    sys.exit(main())
