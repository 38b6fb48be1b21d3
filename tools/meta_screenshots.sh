#!/bin/sh
# Screenshots under Xvfb, at the phone and tablet sizes, of the meta screens in the states the home
# tour (tools/home_screenshots.sh) does not reach: the daily bonus on day 1, day 2 (with a video
# ready) and day 10 in French, the lucky wheel still, spinning, winning and with its prize, the home
# with its banner and the free-coins video, an interstitial over that banner, the chapter reward.
# Usage: tools/meta_screenshots.sh [OUT_DIR]
set -eu
out=${1:-build/meta_shots}
bin=build/quorvel
tool=build/qvtool
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

player() {  # DATA_DIR LEVEL SESSIONS [LOCALE]; this start counts one session more (2 or more: the daily bonus is due)
  "$tool" player set level "$2" --data-dir "$1" >/dev/null
  "$tool" player set session_count "$3" --data-dir "$1" >/dev/null
  "$tool" player set is_privacy_policy_accepted true --data-dir "$1" >/dev/null
  if [ $# -ge 4 ]; then "$tool" prefs set selected-locale "$4" --text --data-dir "$1" >/dev/null; fi
}
bonus() {  # DATA_DIR COLLECTED_DAYS: that many days collected, the last one 25 hours ago
  tasks=""
  i=0
  for v in 100 150 200 250 300 350 400 450 500; do
    st=0
    if [ "$i" -lt "$2" ]; then st=2; fi
    tasks="$tasks${tasks:+,}{\"status\":$st,\"rewards\":[{\"reward_type\":\"COINS\",\"reward_value\":$v}]}"
    i=$((i + 1))
  done
  "$tool" prefs set QvDailyBonusData "{\"_id\":\"SHOTS002\",\"user_id\":\"\",\"collected_days_count\":$2,\"unlock_level\":1,\"next_task_active_remaining_seconds\":0,\"tasks\":[$tasks]}" --data-dir "$1" >/dev/null
  "$tool" prefs set QvLastTimeDailyBonuReward "$(( $(date +%s) - 1577836800 - 90000 ))" --text --data-dir "$1" >/dev/null
}
run() {  # NAME SIZE SCRIPT_LINES... (the data folder is $work/NAME)
  name=$1 size=$2
  shift 2
  printf '%s\n' "$@" quit >"$work/$name.txt"
  xvfb-run -a -s "-screen 0 1080x1920x24" "$bin" --size "$size" --seed 7 --data-dir "$work/$name" \
    --script "$work/$name.txt" >"$work/$name.log" 2>&1 || { echo "$name failed:"; grep -m1 ScriptDriver "$work/$name.log"; }
}

for size in 540x960 768x1024; do
  player "$work/day1-$size" 3 1
  run "day1-$size" "$size" "network off" "wait 3.5" "screenshot $out/daily_bonus_day1_$size.png"

  player "$work/day2-$size" 3 1
  bonus "$work/day2-$size" 1
  run "day2-$size" "$size" "network on" "wait 6" "screenshot $out/daily_bonus_day2_$size.png"

  player "$work/day10-$size" 3 1 fr
  bonus "$work/day10-$size" 9
  run "day10-$size" "$size" "network off" "wait 3.5" "screenshot $out/daily_bonus_day10_fr_$size.png"

  player "$work/wheel-$size" 3 0
  run "wheel-$size" "$size" "network off" "wait 3.5" "tap btnWheel" "wait 1.5" "screenshot $out/wheel_$size.png" \
    "tap LuckyWheelPopup/goPopupView/btnSpinWithCoins" "wait 0.2" "screenshot $out/wheel_tap_$size.png" \
    "wait 3.2" "screenshot $out/wheel_win_$size.png" "wait 2" "screenshot $out/wheel_prize_$size.png"

  player "$work/banner-$size" 7 0
  run "banner-$size" "$size" "network on" "wait 8" "screenshot $out/home_banner_$size.png" "tap btnWheel" "wait 1.5" \
    "screenshot $out/wheel_video_$size.png" "tap LuckyWheelPopup/goPopupView/btnClose" "wait 1.5" \
    "screenshot $out/house_ad_interstitial_$size.png"

  player "$work/chapter-$size" 31 0
  run "chapter-$size" "$size" "network on" "wait 6" "tap btnPlay" "wait 4" "screenshot $out/chapter_unlock_$size.png"
done
echo "screenshots in $out"
