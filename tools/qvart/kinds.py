"""How far apart the 20 kind icons of each theme stay for players with common colour-vision
deficiencies: simulates protanopia, deuteranopia and tritanopia (Machado, Oliveira and Fernandes 2009,
full severity) and reports the closest pairs, so a new emoji choice can be checked by eye where it
matters."""
import os

import numpy as np
from PIL import Image

from .common import IMAGES
from .themes import THEMES

SIMULATIONS = {
    "protanopia": np.array([[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216],
                            [-0.003882, -0.048116, 1.051998]]),
    "deuteranopia": np.array([[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413],
                              [-0.011820, 0.042940, 0.968881]]),
    "tritanopia": np.array([[1.255528, -0.076749, -0.178779], [-0.078411, 0.930809, 0.147602],
                            [0.004733, 0.691367, 0.303900]]),
}
SMALL = 24   # icons are compared at about the size of a tile's icon at arm's length


def simulate(img, matrix):
    a = np.asarray(img.convert("RGBA")).astype(float) / 255
    rgb = a[..., :3]
    lin = np.where(rgb <= 0.04045, rgb / 12.92, ((rgb + 0.055) / 1.055) ** 2.4)
    out = np.clip(lin @ matrix.T, 0, 1)
    srgb = np.where(out <= 0.0031308, out * 12.92, 1.055 * out ** (1 / 2.4) - 0.055)
    return np.concatenate([srgb, a[..., 3:]], -1)


def _signature(img, matrix):
    a = simulate(img.resize((SMALL, SMALL), Image.BILINEAR), matrix)
    return np.concatenate([(a[..., :3] * a[..., 3:]).ravel(), a[..., 3].ravel()])


def closest_pairs(theme, count=3):
    """[(distance, simulation, kind a, kind b)] of the theme's most alike icons (1-based kinds)."""
    folder = os.path.join(IMAGES, "Themes", theme.lower())
    icons = [Image.open(os.path.join(folder, "%d.png" % k)).convert("RGBA") for k in range(1, 21)]
    pairs = []
    for sim_name, m in SIMULATIONS.items():
        sig = [_signature(i, m) for i in icons]
        for i in range(20):
            for j in range(i + 1, 20):
                pairs.append((float(np.abs(sig[i] - sig[j]).mean()), sim_name, i + 1, j + 1))
    pairs.sort()
    return pairs[:count]


def report():
    lines = []
    for theme, kinds, _ in THEMES:
        ks = kinds.split()
        parts = ["%s/%s %.3f (%s)" % (ks[a - 1], ks[b - 1], d, s) for d, s, a, b in closest_pairs(theme)]
        lines.append("%-8s closest: %s" % (theme, ", ".join(parts)))
    return lines
