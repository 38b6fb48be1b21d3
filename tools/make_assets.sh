#!/usr/bin/env bash
# Regenerates every generated asset: pictures, animation clips, sounds, then the contact sheet and
# previews. Deterministic: a second run leaves `git status` clean.
#   tools/make_assets.sh            # everything
#   tools/make_assets.sh --check    # only check the committed assets
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's python has the PIL and numpy that tools/setup_tools.sh installs.
PY=/usr/bin/python3
[ -x "$PY" ] || PY=python3

if [ "${1:-}" = "--check" ]; then
  status=0
  "$PY" -m tools.qvart --check || status=1
  "$PY" -m tools.qvart.anim --check || status=1
  if [ -f tools/qvsound/__main__.py ]; then "$PY" -m tools.qvsound --check || status=1; fi
  exit $status
fi

bash tools/setup_tools.sh
"$PY" -m tools.qvart --no-docs
"$PY" -m tools.qvart.anim
"$PY" -m tools.qvart.ads
if [ -f tools/qvsound/__main__.py ]; then "$PY" -m tools.qvsound; fi
"$PY" -m tools.qvart --docs-only
