#!/usr/bin/env bash
# Sets up (installing what is missing), builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=${QV_BUILD_DIR:-build}
# Tests never need a display; the SDL window tests start their own Xvfb when one is installed.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
