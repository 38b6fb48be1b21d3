#!/bin/sh
# Screenshots of the home and its popups under Xvfb, at the phone and tablet sizes, and the home and
# win popup in Japanese, Russian, Thai and Vietnamese. Usage: tools/home_screenshots.sh [OUT_DIR]
set -eu
out=${1:-build/home_shots}
bin=build/quorvel
tool=build/qvtool
taps="7 8 11 0 9 16 1 13 14 12 15 17 2 3 4 5 6 10"  # level 3 won with --seed 7, offline
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

player() {  # DATA_DIR LEVEL SESSIONS [LOCALE]
  "$tool" player set level "$2" --data-dir "$1" >/dev/null
  "$tool" player set session_count "$3" --data-dir "$1" >/dev/null
  "$tool" player set is_privacy_policy_accepted true --data-dir "$1" >/dev/null
  if [ $# -ge 4 ]; then
    "$tool" prefs set selected-locale "$4" --text --data-dir "$1" >/dev/null
    # The daily bonus waits for level 4, so the home shows bare and level 3 is reached through the list.
    "$tool" prefs set QvDailyBonusData "$bonus_at_4" --data-dir "$1" >/dev/null
  fi
}
tasks=""
for v in 100 150 200 250 300 350 400 450 500; do
  tasks="$tasks${tasks:+,}{\"status\":0,\"rewards\":[{\"reward_type\":\"COINS\",\"reward_value\":$v}]}"
done
bonus_at_4="{\"_id\":\"SHOTS001\",\"user_id\":\"\",\"collected_days_count\":0,\"unlock_level\":4,\"next_task_active_remaining_seconds\":0,\"tasks\":[$tasks]}"
run() {  # SIZE DATA_DIR SCRIPT
  xvfb-run -a -s "-screen 0 1080x1920x24" "$bin" --size "$1" --seed 7 --data-dir "$2" --script "$3" >/dev/null 2>&1
}

for size in 540x960 768x1024; do
  dir="$out/$size"
  mkdir -p "$dir"
  cat >"$work/tour.txt" <<EOT
network off
wait 3.5
screenshot $dir/daily_bonus.png
tap DailyBonusPopup/goPopupView/btnCollect
wait 1
tap RewardPopup/goPopupView/btnClose
wait 3
screenshot $dir/home.png
tap btnAllLevels
wait 1.2
screenshot $dir/level_list.png
tap AllLevelsPopup/goPopupView/goTop/btnClose
wait 1
tap btnWheel
wait 1.5
tap LuckyWheelPopup/goPopupView/btnSpinWithCoins
wait 1.2
screenshot $dir/wheel_mid_spin.png
wait 5
tap RewardPopup/goPopupView/btnClose
wait 1
tap LuckyWheelPopup/goPopupView/btnClose
wait 1
tap btnSettings
wait 1
screenshot $dir/settings.png
tap SettingsPopup/goPopupView/btnClose
wait 1
tap btnLanguage
wait 1
screenshot $dir/language.png
tap LanguageSelectPopup/goPopupView/btnClose
wait 1
tap btnTheme
wait 1
screenshot $dir/theme.png
quit
EOT
  rm -rf "$work/d"
  player "$work/d" 3 2
  run "$size" "$work/d" "$work/tour.txt"
  for loc in ja ru th vi; do
    {
      echo "network off"; echo "wait 3.5"; echo "screenshot $dir/home_$loc.png"
      echo "tap btnAllLevels"; echo "wait 1"; echo "tap level3"; echo "wait 3"
      for t in $taps; do echo "tap-tile $t"; echo "wait 0.5"; done
      echo "wait 4"; echo "screenshot $dir/win_$loc.png"; echo "quit"
    } >"$work/loc.txt"
    rm -rf "$work/l"
    player "$work/l" 3 1 "$loc"
    run "$size" "$work/l" "$work/loc.txt"
  done
done
echo "screenshots in $out"
