"""The pictures the game loads by name, written to image_names.txt (one asset name a line, no extension)
so that tests and this tool can check every one of them exists."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
LIST = os.path.join(HERE, "image_names.txt")
# The checks only read files, so they run without the drawing libraries.
RES = os.path.join(HERE, "..", "..", "assets", "Resources")


def required():
    from .themes import THEMES
    names = []
    for theme, _, _ in THEMES:
        folder = "Images/Themes/" + theme.lower() + "/"
        names += [folder + str(k) for k in range(1, 21)] + [folder + "bg"]
    names += ["Images/Popups/ThemeSelect/theme_" + theme.lower() for theme, _, _ in THEMES]
    # Reward icons by help type, and the shop's small-cell icons ("icon_" + file name).
    names += ["Images/Common/icon_" + k for k in ("coin", "undo", "hint", "shuffle")]
    names += ["Images/Common/icon_coins_pile_%d" % n for n in range(1, 6)]
    names += ["Images/Common/coins_pile_%d" % n for n in range(1, 6)]
    names += ["Images/Common/" + k for k in ("undo", "hint", "shuffle")]
    # Purchase results.
    names += ["Images/Popups/BuyResult/coin_pile_%d" % n for n in range(1, 4)]
    names += ["Images/Popups/BuyResult/bg_bundle_" + k for k in ("deluxe", "growth", "premium")]
    names += ["Images/Popups/BuyResult/remove_ads"]
    # Shop pack icons of the big cells.
    names += ["Images/Popups/Shop/pack_" + k for k in ("deluxe", "growth", "premium", "remove_ads")]
    # Board pieces: tile face, covered shade, tray, tray cell, match sparks, tutorial hand, help buttons.
    names += ["Images/Board/" + k for k in ("tile_bg", "tile_shadow", "tray_bg", "tray_cell", "hand",
                                            "help_undo", "help_hint", "help_shuffle", "top_bar", "bottom_bar")]
    names += ["Images/Anim/velkin_effect/spark_%d" % n for n in range(1, 6)]
    # Stars, locks, chest, piggy bank, coin, logo.
    names += ["Images/Common/" + k for k in ("star_on", "star_off", "lock", "badge", "coin", "coin_bar",
                                             "piggy_bank", "chest_closed", "chest_open", "logo", "icon_video")]
    # House-ad creatives (tools/qvart/ads.py).
    names += ["Images/Ads/" + k for k in ("interstitial_1", "interstitial_2", "app_open", "banner")]
    names += ["Images/Ads/video_%d" % n for n in range(1, 7)]
    # The lucky wheel.
    names += ["Images/Wheel/" + k for k in ("wheel", "wheel_pointer")]
    names += ["Images/Anim/wheel_frame/" + k for k in ("ring", "bulbs_a", "bulbs_b", "pointer")]
    # UI skin.
    names += ["Images/UI/" + k for k in (
        "panel", "panel_inner", "ribbon_blue", "ribbon_red", "ribbon_green", "progress_back", "progress_fill",
        "progress_fill_gold", "progress_fill_pink", "cell_bg", "callout", "rays", "dim", "white",
        "btn_primary", "btn_secondary", "btn_orange", "btn_red", "btn_video", "btn_coin_price", "btn_play",
        "btn_close", "btn_pause", "btn_home", "btn_restart", "btn_continue", "btn_sound_on", "btn_sound_off",
        "btn_music_on", "btn_music_off", "btn_settings", "btn_shop", "btn_daily", "btn_theme", "btn_language",
        "btn_like", "btn_contact", "btn_login", "btn_wheel", "btn_piggy", "btn_chest", "badge_tag", "badge_tag_green",
        "level_bg_active", "level_bg_locked", "day_active", "day_inactive", "day_collected", "green_tick",
        "lang_cell_normal", "lang_cell_active", "theme_cell_bg", "shop_cell_small", "shop_cell_big")]
    return names


def write():
    with open(LIST, "w") as f:
        for n in required():
            f.write(n + "\n")
    return LIST


def missing():
    """Named pictures that are absent, or whose file is not a PNG, as 'name (reason)' lines."""
    with open(LIST) as f:
        names = [line.strip() for line in f if line.strip()]
    out = []
    for n in names:
        path = os.path.join(RES, n + ".png")
        if not os.path.exists(path):
            out.append(n + " (no file)")
            continue
        with open(path, "rb") as f:
            head = f.read(24)
        if not head.startswith(b"\x89PNG\r\n\x1a\n") or head[12:16] != b"IHDR":
            out.append(n + " (not a PNG)")
    return out
