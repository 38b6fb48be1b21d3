#!/usr/bin/env bash
# Sets up (installing what is missing), builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${QV_BUILD_DIR:-build}
# Without a display (CI) the suite runs under a virtual X server, so the real window is tested too.
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  run=(xvfb-run -a -s "-screen 0 1080x1920x24")
fi
"${run[@]}" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
