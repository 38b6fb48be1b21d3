"""Regenerates the game's pictures, the list of named pictures, the contact sheet and the theme previews.

    python3 -m tools.qvart              # pictures, then the docs
    python3 -m tools.qvart --docs-only  # only the contact sheet and previews (from the pictures on disk)
    python3 -m tools.qvart --check      # only check that every named picture exists
    python3 -m tools.qvart --kinds      # the most alike kind icons of each theme under colour-vision deficiencies
The animation clips and their pictures come from python3 -m tools.qvart.anim; tools/make_assets.sh runs all.
"""
import argparse
import os
import sys

from . import names


def report_missing():
    missing = names.missing()
    for n in missing:
        print("qvart: picture missing or broken: " + n, file=sys.stderr)
    return missing


def main(argv=None):
    ap = argparse.ArgumentParser(prog="python3 -m tools.qvart")
    ap.add_argument("--no-docs", action="store_true", help="do not rebuild the contact sheet and previews")
    ap.add_argument("--docs-only", action="store_true", help="only rebuild the contact sheet and previews")
    ap.add_argument("--check", action="store_true", help="only check the pictures against image_names.txt")
    ap.add_argument("--kinds", action="store_true", help="report the most alike kind icons of each theme")
    args = ap.parse_args(argv)
    if args.kinds:
        from . import kinds
        for line in kinds.report():
            print(line)
        return 0
    if args.check:
        return 1 if report_missing() else 0

    from . import common
    lacking = [f for f in (common.EMOJI_FONT, common.SANS_BOLD) if not os.path.exists(f)]
    if lacking:
        print("qvart: font missing: %s (run tools/setup_tools.sh)" % ", ".join(lacking), file=sys.stderr)
        return 2
    from . import sheet
    if not args.docs_only:
        from . import themes, ui
        parts = ui.build()
        themes.build(parts["tile_bg"])
        names.write()
        print("qvart: wrote %d pictures" % len(common.WRITTEN))
    if not args.no_docs:
        pages = sheet.contact_sheet()
        sheet.previews()
        print("qvart: wrote %d contact sheet pages and the theme previews" % len(pages))
    return 1 if report_missing() else 0


if __name__ == "__main__":
    sys.exit(main())
