#!/usr/bin/env bash
# Sets up (installing what is missing), builds and starts the game: a window when there is a display, else headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${QV_BUILD_DIR:-build}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BUILD_DIR/quorvel" "$@"
else
  echo "play: no display found; running headless (Ctrl-C to stop)"
  exec "$BUILD_DIR/quorvel" --headless "$@"
fi
