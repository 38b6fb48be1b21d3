#!/usr/bin/env bash
# Screenshots of the board scene at 540x960 and 768x1024: the tutorial hand, the board mid-level,
# the pause, win (with stars), chest, lose and help-highlight screens. In a window under Xvfb when
# xvfb-run is there (--headless: the software renderer instead). Usage: scripts/board_screenshots.sh [OUT_DIR] [--headless]
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:-build/screenshots}
MODE=${2:-}
BUILD_DIR=${QV_BUILD_DIR:-build}
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

run() {  # run SIZE DATA SCRIPT
  if [ "$MODE" = "--headless" ] || ! command -v xvfb-run >/dev/null; then
    "$BUILD_DIR/quorvel" --headless --size "$1" --seed "$4" --data-dir "$2" --script "$3" >/dev/null 2>&1
  else
    xvfb-run -a -s "-screen 0 1080x1920x24" "$BUILD_DIR/quorvel" --size "$1" --seed "$4" --data-dir "$2" --script "$3" >/dev/null 2>&1
  fi
}
player() {  # player DATA FIELD VALUE
  "$BUILD_DIR/qvtool" player set "$2" "$3" --data-dir "$1" >/dev/null
}
taps() { for t in "$@"; do printf 'tap-tile %s\nwait 0.5\n' "$t"; done; }
# A first start offline: the privacy terms accepted, the launch lands on the board (level 1) or on
# the home screen, whose Play button leads to the board.
start() { printf 'network off\nwait 1\ntap btnAccept\nwait 4.5\n'; }
start_home() { start; printf 'tap btnPlay\nwait 2.5\n'; }

for SIZE in 540x960 768x1024; do
  # Level 1: the tutorial hand, then the whole level to the win popup with its stars.
  D="$WORK/l1-$SIZE"
  { start; echo "screenshot $OUT/tutorial_$SIZE.png";
    taps 15 16 17 2 5 6 0 1 3 7 12 8 4 13 9 14 10 11; echo "wait 4.5"; echo "screenshot $OUT/win_$SIZE.png"; echo quit; } > "$WORK/s1"
  run "$SIZE" "$D" "$WORK/s1" 7

  # Level 12: mid-level, the pause popup.
  D="$WORK/l12-$SIZE"; player "$D" level 12; player "$D" coins 450
  { start_home; taps 28 29 14; echo "wait 0.5"; echo "screenshot $OUT/board_$SIZE.png";
    echo "tap btnPause"; echo "wait 1"; echo "screenshot $OUT/pause_$SIZE.png"; echo quit; } > "$WORK/s2"
  run "$SIZE" "$D" "$WORK/s2" 3

  # Level 12: a full tray, the lose popup and its failure panel.
  D="$WORK/lose-$SIZE"; player "$D" level 12; player "$D" coins 450
  { start_home; taps 28 29 14 0 30 31 32; echo "wait 2"; echo "screenshot $OUT/lose_$SIZE.png";
    echo "tap btnCloseOutOfBox"; echo "wait 1.5"; echo "screenshot $OUT/lose_failed_$SIZE.png"; echo quit; } > "$WORK/s3"
  run "$SIZE" "$D" "$WORK/s3" 3

  # Level 1 with 14 chest stars: the chest of stars opens after the win.
  D="$WORK/chest-$SIZE"; "$BUILD_DIR/qvtool" prefs set QvChestStars 14 --int --data-dir "$D" >/dev/null
  { start; taps 15 16 17 2 5 6 0 1 3 7 12 8 4 13 9 14 10 11; echo "wait 4"; echo "screenshot $OUT/chest_$SIZE.png";
    echo "tap clipChestStar"; echo "wait 2.5"; echo "screenshot $OUT/chest_open_$SIZE.png";
    echo "tap btnChestBoxRewardCollect"; echo "wait 1.2"; echo "screenshot $OUT/chest_rewards_$SIZE.png"; echo quit; } > "$WORK/s4"
  run "$SIZE" "$D" "$WORK/s4" 7

  # Level 9 idle for 5 s: the help highlight panel.
  D="$WORK/l9-$SIZE"; player "$D" level 9; player "$D" coins 450
  { start_home; echo "wait 5.5"; echo "screenshot $OUT/highlight_$SIZE.png"; echo quit; } > "$WORK/s5"
  run "$SIZE" "$D" "$WORK/s5" 3
done
echo "screenshots in $OUT"
