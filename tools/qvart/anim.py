"""Animation clips in our keyframe format (docs/animation_format.md), with the pictures they use."""
import json
import math
import os

from PIL import Image, ImageDraw, ImageFilter

from . import shapes as sh
from . import ui
from .common import ANIMS, SS, emoji, fit, pad_to, radial_gradient, rgba, save, shadow_of, rounded_mask, fill_mask

FORMAT = "qvclip"
VERSION = 1
WRITTEN_CLIPS = []


class Clip:
    """Builds one clip: parts in a tree, keyframe tracks on one timeline, named sequences, boxes."""

    def __init__(self, name, size):
        self.name = name
        self.size = size
        self.parts = []
        self.tracks = {}
        self.sequences = []
        self.boxes = []
        self.images = {}
        self.part("root", None, None)

    def image(self, key, img, folder=None):
        """Registers a picture of this clip under Images/Anim/<clip or shared folder>/; returns its asset name."""
        rel = "Images/Anim/%s/%s" % (folder or self.name, key)
        self.images[rel] = img
        return rel

    def part(self, name, parent="root", image=None, pos=(0, 0), scale=(1, 1), rot=0.0, alpha=1.0, order=0,
             pivot=(0.5, 0.5)):
        self.parts.append({"name": name, "parent": parent, "image": image, "pivot": list(pivot), "order": order,
                           "position": [round(pos[0], 2), round(pos[1], 2)], "scale": [round(scale[0], 4), round(scale[1], 4)],
                           "rotation": round(rot, 2), "alpha": round(alpha, 4)})
        return name

    def key(self, part, prop, t, value, ease="linear"):
        if isinstance(value, (tuple, list)):
            value = [round(v, 4) for v in value]
        elif isinstance(value, float):
            value = round(value, 4)
        self.tracks.setdefault((part, prop), []).append({"time": round(t, 4), "value": value, "ease": ease})

    def keys(self, part, prop, t0, pairs, ease="linear"):
        """pairs: (time relative to t0, value[, ease])."""
        for p in pairs:
            self.key(part, prop, t0 + p[0], p[1], p[2] if len(p) > 2 else ease)

    def sequence(self, name, start, end, loop):
        self.sequences.append({"name": name, "start": round(start, 4), "end": round(end, 4), "loop": loop})

    def box(self, name, part, rect):
        self.boxes.append({"name": name, "part": part, "rect": [round(v, 2) for v in rect]})

    def write(self, group="Animations"):
        for rel, img in self.images.items():
            save(img, rel, "Animation " + self.name)
        tracks = []
        for (part, prop), ks in self.tracks.items():
            ks = sorted(ks, key=lambda k: k["time"])
            tracks.append({"part": part, "property": prop, "keys": ks})
        tracks.sort(key=lambda t: (self._part_index(t["part"]), t["property"]))
        doc = {"format": FORMAT, "version": VERSION, "name": self.name, "size": list(self.size),
               "skins": ["default"], "parts": self.parts, "tracks": tracks,
               "sequences": self.sequences, "boxes": self.boxes}
        d = os.path.join(ANIMS, self.name)
        os.makedirs(d, exist_ok=True)
        path = os.path.join(d, self.name + "_SkeletonData.json")
        with open(path, "w") as f:
            json.dump(doc, f, indent=1, ensure_ascii=False)
            f.write("\n")
        WRITTEN_CLIPS.append((self.name, path, [s["name"] for s in self.sequences]))
        return path

    def _part_index(self, name):
        for i, p in enumerate(self.parts):
            if p["name"] == name:
                return i
        raise KeyError("track of unknown part " + name)


def hold(clip, part, prop, t0, t1, value):
    clip.key(part, prop, t0, value, "linear")
    clip.key(part, prop, t1, value, "linear")


# ------------------------------------------------------------------------------------- pictures

def pill(w, h, colors):
    return sh.bevel_box(w, h, h // 2 - 3, colors[0], colors[1], colors[2], lip_h=6, border="#FFFFFF", border_w=4)


def glow_disc(d, color=(255, 240, 140)):
    g = radial_gradient((d, d), (*color, 230), (*color, 0), radius=d / 2)
    return g


def shade(d, radius):
    S = SS
    img = Image.new("RGBA", (d * S, d * S), (0, 0, 0, 0))
    m = rounded_mask(img.size, (0, 0, d * S - 1, d * S - 1), radius * S)
    img.alpha_composite(fill_mask(m, (30, 30, 50, 150)))
    return img.resize((d, d), Image.LANCZOS)


# ------------------------------------------------------------------------------------- clips

HELP_SEQS = ["locked", "normal", "coins", "ad"]


def help_button(kind):
    """The help button of Undo, Hint or Shuffle. Boxes: 0 = the coin-price text, 1 = the unlock-level text."""
    c = Clip("btn_" + kind, (220, 260))
    # The icon is the button's own; the overlays are shared by the three buttons (Anim/btn_help).
    badge = c.image("badge", ui.help_badge(170, kind))
    glow = c.image("glow", glow_disc(260), "btn_help")
    shd = c.image("shade", shade(170, 44), "btn_help")
    lock = c.image("lock", ui.emoji_icon("🔒", 90, outline=4), "btn_help")
    price = pill(150, 62, ui.ORANGE)
    price.alpha_composite(sh.coin(46), (12, 9))
    price_tag = c.image("price_tag", price, "btn_help")
    ad = pill(150, 62, ui.PURPLE)
    ad.alpha_composite(ui.white_symbol(sh.sym_video(50)), (50, 6))
    ad_tag = c.image("ad_tag", ad, "btn_help")
    level_tag = c.image("level_tag", pill(150, 62, ui.GREY), "btn_help")

    c.part("glow", "root", glow, alpha=0, order=0)
    c.part("button", "root", None, pos=(0, 10), order=1)
    c.part("badge", "button", badge, order=2)
    c.part("shade", "button", shd, alpha=0, order=3)
    c.part("lock", "button", lock, alpha=0, order=4)
    c.part("price_tag", "root", price_tag, pos=(0, -92), alpha=0, order=5)
    c.part("ad_tag", "root", ad_tag, pos=(0, -92), alpha=0, order=5)
    c.part("level_tag", "root", level_tag, pos=(0, -92), alpha=0, order=5)
    c.box("coin_price", "price_tag", (18, 0, 90, 46))
    c.box("unlock_level", "level_tag", (0, 0, 120, 46))

    def overlay_for(seq):
        return {"locked": ("shade", "lock", "level_tag"), "normal": (), "coins": ("price_tag",), "ad": ("ad_tag",)}[seq]

    t = 0.0
    for seq in HELP_SEQS:
        d = 0.3
        shown = overlay_for(seq)
        for p in ("shade", "lock", "level_tag", "price_tag", "ad_tag"):
            if p in shown:
                c.keys(p, "alpha", t, [(0, 0.0, "out_quad"), (0.15, 1.0), (d, 1.0)])
                c.keys(p, "scale", t, [(0, [0.6, 0.6], "out_back"), (0.25, [1, 1]), (d, [1, 1])])
            else:
                hold(c, p, "alpha", t, t + d, 0.0)
        c.keys("button", "scale", t, [(0, [0.92, 0.92], "out_back"), (0.25, [1, 1]), (d, [1, 1])])
        hold(c, "button", "rotation", t, t + d, 0.0)
        hold(c, "glow", "alpha", t, t + d, 0.0)
        c.sequence(seq, t, t + d, False)
        t += d + 0.1
    for seq in ("normal", "coins", "ad"):
        d = 1.2
        shown = overlay_for(seq)
        for p in ("shade", "lock", "level_tag", "price_tag", "ad_tag"):
            hold(c, p, "alpha", t, t + d, 1.0 if p in shown else 0.0)
            if p in shown:
                hold(c, p, "scale", t, t + d, [1, 1])
        c.keys("button", "scale", t, [(0, [1, 1], "out_quad"), (0.2, [1.16, 1.16], "in_out_quad"), (0.4, [1, 1], "out_quad"),
                                      (0.6, [1.16, 1.16], "in_out_quad"), (0.8, [1, 1]), (d, [1, 1])])
        c.keys("button", "rotation", t, [(0, 0.0, "in_out_quad"), (0.1, 8.0, "in_out_quad"), (0.3, -8.0, "in_out_quad"),
                                         (0.5, 8.0, "in_out_quad"), (0.7, -8.0, "in_out_quad"), (0.85, 0.0), (d, 0.0)])
        c.keys("glow", "alpha", t, [(0, 0.0, "out_quad"), (0.3, 1.0), (0.9, 1.0, "in_quad"), (d, 0.0)])
        c.keys("glow", "scale", t, [(0, [0.8, 0.8], "in_out_quad"), (0.6, [1.1, 1.1], "in_out_quad"), (d, [0.8, 0.8])])
        c.sequence(seq + "_highlight", t, t + d, False)
        t += d + 0.1
    return c.write()


def chest_stars():
    """The chest of stars: "idle" bobs, "open" shakes, bursts open and lifts the four rewards.
    Boxes, in order: coin, undo, hint, shuffle (the amounts ride on them)."""
    c = Clip("chest_stars", (760, 900))
    closed = c.image("chest_closed", sh.chest(360, 330, False))
    opened = c.image("chest_open", sh.chest(360, 330, True))
    rays = c.image("rays", ui.rays(640))
    shadow = Image.new("RGBA", (300, 60), (0, 0, 0, 0))
    ImageDraw.Draw(shadow).ellipse((10, 10, 290, 50), fill=(0, 0, 0, 90))
    ground = c.image("ground", shadow.filter(ImageFilter.GaussianBlur(6)))
    icons = {"coin": c.image("icon_coin", sh.coin(96))}
    for k in ("undo", "hint", "shuffle"):
        icons[k] = c.image("icon_" + k, ui.help_badge(96, k))
    kinds = ("coin", "undo", "hint", "shuffle")

    c.part("rays", "root", rays, pos=(0, 80), alpha=0, order=0)
    c.part("ground", "root", ground, pos=(0, -170), order=1)
    # The chest stands on its bottom edge, so its squash and stretch keep it on the ground.
    c.part("chest", "root", None, pos=(0, -165), order=2)
    c.part("closed", "chest", closed, pos=(0, 0), order=3, pivot=(0.5, 0.0))
    c.part("open", "chest", opened, pos=(0, 0), alpha=0, order=3, pivot=(0.5, 0.0))
    # The rewards wait hidden inside the chest and fly out above it when it opens; each amount
    # (a text riding on the slot's box) sits under its icon.
    inside = (0, 40)
    up = {"coin": (-240, 300), "undo": (-80, 345), "hint": (80, 345), "shuffle": (240, 300)}
    for i, k in enumerate(kinds):
        c.part("slot_" + k, "root", None, pos=inside, scale=(0.3, 0.3), order=10 + i)
        c.part("icon_" + k, "slot_" + k, icons[k], pos=(0, 0), alpha=0, order=10 + i)
        c.box(k, "slot_" + k, (0, -70, 120, 44))

    # idle: 0 .. 2 s, loops.
    c.keys("chest", "scale", 0, [(0, [1, 1], "in_out_quad"), (0.5, [1.04, 0.97], "in_out_quad"), (1.0, [1, 1], "in_out_quad"),
                                 (1.5, [0.98, 1.03], "in_out_quad"), (2.0, [1, 1])])
    c.keys("chest", "position", 0, [(0, [0, -165], "in_out_quad"), (1.0, [0, -158], "in_out_quad"), (2.0, [0, -165])])
    c.keys("chest", "rotation", 0, [(0, 0.0), (2.0, 0.0)])
    hold(c, "closed", "alpha", 0, 2.0, 1.0)
    hold(c, "open", "alpha", 0, 2.0, 0.0)
    c.keys("rays", "alpha", 0, [(0, 0.0), (2.0, 0.0)])
    c.keys("rays", "rotation", 0, [(0, 0.0), (2.0, 0.0)])
    for k in kinds:
        hold(c, "slot_" + k, "position", 0, 2.0, list(inside))
        hold(c, "slot_" + k, "scale", 0, 2.0, [0.3, 0.3])
        hold(c, "icon_" + k, "alpha", 0, 2.0, 0.0)
    c.sequence("idle", 0.0, 2.0, True)

    # open: 2.2 .. 3.8 s. The lid bursts at 0.45 s; the amounts are written at 0.5 s, as the rewards leave.
    t = 2.2
    c.keys("chest", "rotation", t, [(0, 0.0), (0.08, -6.0), (0.16, 6.0), (0.24, -6.0), (0.32, 6.0), (0.40, 0.0), (1.6, 0.0)])
    c.keys("chest", "scale", t, [(0, [1, 1], "in_quad"), (0.45, [1.12, 0.86], "out_back"), (0.65, [0.94, 1.10], "out_quad"),
                                 (0.85, [1, 1]), (1.6, [1, 1])])
    c.keys("chest", "position", t, [(0, [0, -165]), (1.6, [0, -165])])
    c.keys("closed", "alpha", t, [(0, 1.0, "step"), (0.45, 0.0, "step"), (1.6, 0.0)])
    c.keys("open", "alpha", t, [(0, 0.0, "step"), (0.45, 1.0, "step"), (1.6, 1.0)])
    c.keys("rays", "alpha", t, [(0, 0.0), (0.45, 0.0, "out_quad"), (0.8, 1.0), (1.6, 1.0)])
    c.keys("rays", "rotation", t, [(0, 0.0), (1.6, -40.0)])
    for i, k in enumerate(kinds):
        d0 = 0.45 + 0.06 * i
        c.keys("slot_" + k, "position", t, [(0, list(inside)), (d0, list(inside), "out_back"), (d0 + 0.45, list(up[k])),
                                            (1.6, list(up[k]))])
        c.keys("slot_" + k, "scale", t, [(0, [0.3, 0.3]), (d0, [0.3, 0.3], "out_back"), (d0 + 0.45, [1.2, 1.2]),
                                         (1.6, [1.2, 1.2])])
        c.keys("icon_" + k, "alpha", t, [(0, 0.0, "step"), (d0, 0.0, "out_quad"), (d0 + 0.12, 1.0), (1.6, 1.0)])
    c.sequence("open", t, t + 1.6, False)
    return c.write()


def wheel_frame():
    """The wheel's frame: a ring of bulbs and the pointer; the wheel picture turns beneath it."""
    c = Clip("wheel_frame", (900, 1000))
    ring = c.image("ring", ui.wheel_ring())
    a = c.image("bulbs_a", ui.wheel_bulbs(phase=0))
    b = c.image("bulbs_b", ui.wheel_bulbs(phase=1))
    ptr = c.image("pointer", ui.wheel_pointer())
    c.part("ring", "root", ring, order=0)
    c.part("bulbs_a", "root", a, alpha=1, order=1)
    c.part("bulbs_b", "root", b, alpha=0, order=1)
    # The pointer hangs from its top so its wobble pivots there; its tip reaches into the wheel.
    c.part("pointer", "root", ptr, pos=(0, 470), order=2, pivot=(0.5, 1.0))
    # idle: slow alternating chase.
    c.keys("bulbs_a", "alpha", 0, [(0, 1.0, "in_out_quad"), (0.6, 0.2, "in_out_quad"), (1.2, 1.0)])
    c.keys("bulbs_b", "alpha", 0, [(0, 0.2, "in_out_quad"), (0.6, 1.0, "in_out_quad"), (1.2, 0.2)])
    c.keys("pointer", "rotation", 0, [(0, 0.0), (1.2, 0.0)])
    c.keys("ring", "scale", 0, [(0, [1, 1]), (1.2, [1, 1])])
    c.sequence("idle", 0.0, 1.2, True)
    # spin_tap: the pointer kicks and the bulbs flash together.
    t = 1.4
    c.keys("pointer", "rotation", t, [(0, 0.0, "out_quad"), (0.1, 18.0, "in_out_quad"), (0.25, -10.0, "in_out_quad"),
                                      (0.4, 5.0, "in_out_quad"), (0.6, 0.0)])
    c.keys("bulbs_a", "alpha", t, [(0, 1.0, "step"), (0.1, 0.0, "step"), (0.2, 1.0, "step"), (0.3, 0.0, "step"), (0.4, 1.0, "step"), (0.6, 1.0)])
    c.keys("bulbs_b", "alpha", t, [(0, 0.0, "step"), (0.1, 1.0, "step"), (0.2, 0.0, "step"), (0.3, 1.0, "step"), (0.4, 1.0, "step"), (0.6, 1.0)])
    c.keys("ring", "scale", t, [(0, [1, 1], "out_quad"), (0.1, [1.03, 1.03], "in_out_quad"), (0.6, [1, 1])])
    c.sequence("spin_tap", t, t + 0.6, False)
    # win: fast flashing and a joyful pulse, looped.
    t = 2.2
    c.keys("bulbs_a", "alpha", t, [(0, 1.0, "step"), (0.15, 0.0, "step"), (0.3, 1.0, "step"), (0.45, 0.0, "step"), (0.6, 1.0)])
    c.keys("bulbs_b", "alpha", t, [(0, 0.0, "step"), (0.15, 1.0, "step"), (0.3, 0.0, "step"), (0.45, 1.0, "step"), (0.6, 0.0)])
    c.keys("ring", "scale", t, [(0, [1, 1], "out_quad"), (0.15, [1.04, 1.04], "in_quad"), (0.3, [1, 1], "out_quad"),
                                (0.45, [1.04, 1.04], "in_quad"), (0.6, [1, 1])])
    c.keys("pointer", "rotation", t, [(0, 0.0, "in_out_quad"), (0.15, 6.0, "in_out_quad"), (0.45, -6.0, "in_out_quad"), (0.6, 0.0)])
    c.sequence("win", t, t + 0.6, True)
    return c.write()


def loader():
    """The waiting loader: eight dots chasing round a circle."""
    c = Clip("loader", (220, 220))
    dot = Image.new("RGBA", (44, 44), (0, 0, 0, 0))
    ImageDraw.Draw(dot).ellipse((2, 2, 41, 41), fill=(255, 255, 255, 255))
    dot = dot.filter(ImageFilter.GaussianBlur(0.6))
    dot_img = c.image("dot", dot)
    c.part("spin", "root", None, order=0)
    n, period = 8, 1.0
    for i in range(n):
        a = math.radians(90 - i * 360 / n)
        c.part("dot_%d" % i, "spin", dot_img, pos=(80 * math.cos(a), 80 * math.sin(a)), order=i + 1)
        phase = i / n * period
        ks = []
        # Each dot is brightest when the chase passes it, then fades.
        for j in range(n + 1):
            tt = j * period / n
            age = ((tt - phase) % period) / period
            ks.append((tt, round(1.0 - 0.8 * age, 3)))
        c.keys("dot_%d" % i, "alpha", 0, ks)
        c.keys("dot_%d" % i, "scale", 0, [(k[0], [0.6 + 0.5 * k[1]] * 2) for k in ks])
    c.keys("spin", "rotation", 0, [(0, 0.0), (period, -45.0)])
    c.sequence("default", 0, period, True)
    return c.write()


def win_stars():
    """The win popup's stars: three stars drop in one after another over a turning glow."""
    c = Clip("win_stars", (700, 380))
    on = c.image("star_on", sh.star(200, True))
    off = c.image("star_off", sh.star(200, False))
    rays = c.image("rays", ui.rays(600))
    c.part("rays", "root", rays, pos=(0, 20), alpha=0, order=0)
    spots = [(-220, -10, 20.0, 0.8), (0, 40, 0.0, 1.0), (220, -10, -20.0, 0.8)]
    for i, (x, y, r, s) in enumerate(spots):
        c.part("slot_%d" % i, "root", off, pos=(x, y), rot=r, scale=(s, s), order=1 + i)
        c.part("star_%d" % i, "root", on, pos=(x, y), rot=r, scale=(s, s), alpha=0, order=4 + i)
    c.keys("rays", "alpha", 0, [(0, 0.0, "out_quad"), (0.4, 1.0), (1.8, 1.0)])
    c.keys("rays", "rotation", 0, [(0, 0.0), (1.8, 60.0)])
    for i, (x, y, r, s) in enumerate(spots):
        t0 = 0.2 + 0.35 * i
        c.keys("star_%d" % i, "alpha", 0, [(0, 0.0, "step"), (t0, 1.0), (1.8, 1.0)])
        c.keys("star_%d" % i, "scale", 0, [(0, [s * 2.2, s * 2.2]), (t0, [s * 2.2, s * 2.2], "out_bounce"), (t0 + 0.35, [s, s]), (1.8, [s, s])])
        c.keys("star_%d" % i, "rotation", 0, [(0, r + 180), (t0, r + 180, "out_quad"), (t0 + 0.35, r), (1.8, r)])
    c.sequence("default", 0, 1.8, False)
    return c.write()


def velkin_effect():
    """The match sparks where a matched tile vanishes: five frames, 0.4 s."""
    c = Clip("velkin_effect", (220, 220))
    frames = [c.image("spark_%d" % (i + 1), ui.spark_frame(i)) for i in range(5)]
    c.part("spark", "root", frames[0], order=0)
    c.keys("spark", "image", 0, [(i * 0.08, frames[i], "step") for i in range(5)] + [(0.4, frames[4], "step")])
    c.keys("spark", "scale", 0, [(0, [0.6, 0.6], "out_quad"), (0.4, [1.25, 1.25])])
    c.keys("spark", "alpha", 0, [(0, 1.0), (0.28, 1.0, "in_quad"), (0.4, 0.0)])
    c.keys("spark", "rotation", 0, [(0, 0.0), (0.4, 30.0)])
    c.sequence("default", 0, 0.4, False)
    return c.write()


def tutorial_hand():
    """The pointing hand of the tutorial: taps down, presses, lifts, with a ripple at the fingertip."""
    c = Clip("tutorial_hand", (260, 320))
    hand = c.image("hand", ui.hand())
    ring = Image.new("RGBA", (160, 160), (0, 0, 0, 0))
    ImageDraw.Draw(ring).ellipse((8, 8, 152, 152), outline=(255, 255, 255, 230), width=10)
    ripple = c.image("ripple", ring.filter(ImageFilter.GaussianBlur(1.5)))
    c.part("ripple", "root", ripple, pos=(0, 0), alpha=0, order=0)
    # The fingertip is at the origin, so the hand is placed on a tile by its tip.
    c.part("hand", "root", hand, pos=(20, -120), order=1, pivot=(0.42, 0.98))
    c.keys("hand", "position", 0, [(0, [40, -40], "in_out_quad"), (0.35, [6, -6], "in_quad"), (0.45, [0, 0], "out_quad"),
                                   (0.65, [0, 0], "in_out_quad"), (1.0, [40, -40])])
    c.keys("hand", "scale", 0, [(0, [1, 1]), (0.4, [1, 1], "out_quad"), (0.5, [0.9, 0.9], "out_quad"), (0.65, [1, 1]), (1.0, [1, 1])])
    c.keys("ripple", "alpha", 0, [(0, 0.0, "step"), (0.45, 1.0, "out_quad"), (0.9, 0.0), (1.0, 0.0)])
    c.keys("ripple", "scale", 0, [(0, [0.3, 0.3]), (0.45, [0.3, 0.3], "out_quad"), (0.9, [1.2, 1.2]), (1.0, [1.2, 1.2])])
    c.sequence("default", 0, 1.0, True)
    return c.write()


def fireworks():
    """Fireworks over the win popup: bursts of sparks at a few places, 2 s."""
    c = Clip("fireworks", (1000, 900))
    cols = ["#FFE45C", "#7FE3FF", "#FF8FC7", "#9CFF8A"]
    bursts = []
    for i, col in enumerate(cols):
        S = SS
        D = 300 * S
        img = Image.new("RGBA", (D, D), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        for k in range(18):
            a = math.radians(k * 20)
            for j, f in enumerate((0.45, 0.70, 0.92)):
                x, y = D / 2 + math.cos(a) * D / 2 * f, D / 2 + math.sin(a) * D / 2 * f
                r = (6 - j * 1.5) * S
                d.ellipse((x - r, y - r, x + r, y + r), fill=rgba(col))
        bursts.append(c.image("burst_%d" % i, img.filter(ImageFilter.GaussianBlur(S)).resize((300, 300), Image.LANCZOS)))
    places = [(-300, 200, 0.0), (280, 260, 0.35), (-120, 340, 0.7), (200, 100, 1.0), (-320, 40, 1.3)]
    for i, (x, y, t0) in enumerate(places):
        p = "burst_%d" % i
        c.part(p, "root", bursts[i % len(bursts)], pos=(x, y), alpha=0, order=i)
        c.keys(p, "alpha", 0, [(0, 0.0, "step"), (t0, 1.0), (t0 + 0.35, 1.0, "in_quad"), (t0 + 0.7, 0.0), (2.0, 0.0)])
        c.keys(p, "scale", 0, [(0, [0.1, 0.1]), (t0, [0.1, 0.1], "out_cubic"), (t0 + 0.7, [1.1, 1.1]), (2.0, [1.1, 1.1])])
    c.sequence("default", 0, 2.0, False)
    return c.write()


def confetti():
    """Confetti for a three-star win: bright pieces tumbling down, 2.5 s."""
    import random
    r = random.Random(77)
    c = Clip("confetti", (1080, 1400))
    cols = ["#FF5A5F", "#FFD23F", "#4CD964", "#2EC4F1", "#B15CFF", "#FF9F1C"]
    pieces = []
    for i, col in enumerate(cols):
        img = Image.new("RGBA", (36, 20), (0, 0, 0, 0))
        ImageDraw.Draw(img).rounded_rectangle((1, 1, 34, 18), radius=4, fill=rgba(col))
        pieces.append(c.image("piece_%d" % i, img))
    for i in range(28):
        p = "piece_%d" % i
        x0 = r.uniform(-520, 520)
        t0 = r.uniform(0, 0.8)
        fall = r.uniform(1.2, 1.7)
        c.part(p, "root", pieces[i % len(pieces)], pos=(x0, 720), alpha=0, order=i)
        drift = r.uniform(-140, 140)
        c.keys(p, "position", 0, [(0, [x0, 720]), (t0, [x0, 720], "in_quad"), (t0 + fall, [x0 + drift, -700]), (2.5, [x0 + drift, -700])])
        spin = r.choice((-1, 1)) * r.uniform(360, 900)
        c.keys(p, "rotation", 0, [(0, 0.0), (t0, 0.0), (t0 + fall, spin), (2.5, spin)])
        c.keys(p, "alpha", 0, [(0, 0.0, "step"), (t0, 1.0), (t0 + fall * 0.8, 1.0), (t0 + fall, 0.0), (2.5, 0.0)])
        c.keys(p, "scale", 0, [(0, [1, 1], "in_out_quad"), (t0 + fall * 0.25, [1, 0.2], "in_out_quad"), (t0 + fall * 0.5, [1, 1], "in_out_quad"),
                               (t0 + fall * 0.75, [1, 0.2], "in_out_quad"), (t0 + fall, [1, 1]), (2.5, [1, 1])])
    c.sequence("default", 0, 2.5, False)
    return c.write()


# What the game plays: clip -> (sequences it must have, bounding boxes in attacher order).
REQUIRED = {
    "btn_undo": (HELP_SEQS + [s + "_highlight" for s in HELP_SEQS[1:]], ["coin_price", "unlock_level"]),
    "btn_hint": (HELP_SEQS + [s + "_highlight" for s in HELP_SEQS[1:]], ["coin_price", "unlock_level"]),
    "btn_shuffle": (HELP_SEQS + [s + "_highlight" for s in HELP_SEQS[1:]], ["coin_price", "unlock_level"]),
    "chest_stars": (["idle", "open"], ["coin", "undo", "hint", "shuffle"]),
    "wheel_frame": (["idle", "spin_tap", "win"], []),
    "loader": (["default"], []),
    "win_stars": (["default"], []),
    "velkin_effect": (["default"], []),
    "tutorial_hand": (["default"], []),
    "fireworks": (["default"], []),
    "confetti": (["default"], []),
}
PROPERTIES = {"position": 2, "scale": 2, "rotation": 1, "alpha": 1, "image": 0}
EASES = {"linear", "step", "in_quad", "out_quad", "in_out_quad", "in_cubic", "out_cubic", "in_out_cubic",
         "in_back", "out_back", "in_out_back", "out_bounce"}


def validate(doc, res_dir):
    """Problems of one clip document (empty when it is sound): structure, pictures, keys, sequences, boxes."""
    bad = []
    if doc.get("format") != FORMAT or doc.get("version") != VERSION:
        bad.append("not a %s version %d document" % (FORMAT, VERSION))
    names = set()
    for i, p in enumerate(doc.get("parts", [])):
        if p["name"] in names:
            bad.append("part %s twice" % p["name"])
        if i == 0 and (p["name"] != "root" or p["parent"] is not None):
            bad.append("the first part must be root without a parent")
        if i > 0 and p["parent"] not in names:
            bad.append("part %s: parent %s is not an earlier part" % (p["name"], p["parent"]))
        if p.get("image") and not os.path.exists(os.path.join(res_dir, p["image"] + ".png")):
            bad.append("part %s: missing picture %s" % (p["name"], p["image"]))
        names.add(p["name"])
    seqs = doc.get("sequences", [])
    seq_names = [q["name"] for q in seqs]
    if len(set(seq_names)) != len(seq_names):
        bad.append("a sequence name repeats")
    for q in seqs:
        if not (0 <= q["start"] < q["end"]) or not isinstance(q["loop"], bool):
            bad.append("sequence %s: bad range or loop flag" % q["name"])
    for tr in doc.get("tracks", []):
        where = "track %s.%s" % (tr["part"], tr["property"])
        if tr["part"] not in names or tr["property"] not in PROPERTIES:
            bad.append(where + ": unknown part or property")
            continue
        keys = tr["keys"]
        if [k["time"] for k in keys] != sorted(k["time"] for k in keys):
            bad.append(where + ": keys out of order")
        for k in keys:
            width = PROPERTIES[tr["property"]]
            v = k["value"]
            if k["ease"] not in EASES:
                bad.append(where + ": unknown ease " + k["ease"])
            if width == 0:
                if not isinstance(v, str) or not os.path.exists(os.path.join(res_dir, v + ".png")):
                    bad.append(where + ": missing picture %s" % v)
            elif (width == 1) != isinstance(v, (int, float)) or (width > 1 and len(v) != width):
                bad.append(where + ": value %r does not fit" % (v,))
        # Sequences share one timeline; keys on both ends keep one sequence from bleeding into the next.
        times = {k["time"] for k in keys}
        for q in seqs:
            inside = [t for t in times if q["start"] <= t <= q["end"]]
            if inside and not (q["start"] in times and q["end"] in times):
                bad.append(where + ": not keyed at both ends of sequence " + q["name"])
    box_names = [b["name"] for b in doc.get("boxes", [])]
    for b in doc.get("boxes", []):
        if b["part"] not in names or len(b["rect"]) != 4 or b["rect"][2] <= 0 or b["rect"][3] <= 0:
            bad.append("box %s: unknown part or empty rectangle" % b["name"])
    need = REQUIRED.get(doc.get("name"))
    if need:
        missing = [s for s in need[0] if s not in seq_names]
        if missing:
            bad.append("missing sequences " + ", ".join(missing))
        if box_names != need[1]:
            bad.append("boxes %s, expected %s" % (box_names, need[1]))
    return bad


def check_all(anims_dir=ANIMS, res_dir=None):
    """Problems of every clip the game plays, as 'clip: problem' lines."""
    from .common import RES
    res_dir = res_dir or RES
    out = []
    for name in REQUIRED:
        path = os.path.join(anims_dir, name, name + "_SkeletonData.json")
        if not os.path.exists(path):
            out.append("%s: missing %s" % (name, path))
            continue
        with open(path) as f:
            doc = json.load(f)
        out += ["%s: %s" % (name, p) for p in validate(doc, res_dir)]
    return out


def build():
    for k in ("undo", "hint", "shuffle"):
        help_button(k)
    chest_stars()
    wheel_frame()
    loader()
    win_stars()
    velkin_effect()
    tutorial_hand()
    fireworks()
    confetti()
    for line in check_all():
        print("anim: " + line)
    return WRITTEN_CLIPS


if __name__ == "__main__":
    # python3 -m tools.qvart.anim [--check]: rebuild the clips (or only check them).
    import sys
    if "--check" not in sys.argv[1:]:
        build()
    problems = check_all()
    for line in problems:
        print("anim: " + line, file=sys.stderr)
    sys.exit(1 if problems else 0)
