#!/usr/bin/env bash
# Sets up (installing what is missing), builds and runs the whole test suite.
#   scripts/test.sh               the normal build in build/
#   scripts/test.sh --sanitize    an AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#                                 (clang when installed, with the fuzz programs)
# Further arguments go to ctest (e.g. -R Prefs).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--sanitize" ]; then
  shift
  scripts/setup.sh --no-build
  BUILD_DIR=${QV_BUILD_DIR:-build-asan}
  # With clang the same build also holds the fuzz programs (libFuzzer), which replay their corpus in
  # the suite and which scripts/fuzz.sh runs (QV_FUZZ_BUILD_DIR=build-asan) without building again.
  with_clang=()
  if command -v clang++-14 >/dev/null 2>&1; then
    with_clang=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQV_FUZZ=ON)
  fi
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF \
    "${with_clang[@]}"
  cmake --build "$BUILD_DIR" -j "$(nproc)"
  # Undefined behaviour fails the test; leaks inside system libraries (drivers, fonts, X) are theirs.
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan_system.supp:print_suppressions=1"
else
  scripts/setup.sh
  BUILD_DIR=${QV_BUILD_DIR:-build}
fi
# Without a display (CI) the suite runs under a virtual X server, so the real window is tested too.
run=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  run=(xvfb-run -a -s "-screen 0 1080x1920x24")
fi
"${run[@]}" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
