#!/usr/bin/env bash
# Screenshots of the desktop sign-in sheet (at launch and from the home's settings, then the login
# reward) and of a desktop notification, in a real window under a
# virtual X server with its own session D-Bus and a notification daemon (dunst). The notification
# is then clicked, and the game's dump shows it credited once.
# Usage: scripts/social_screenshots.sh [OUT_DIR]   (default docs/screenshots/social)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QV_BUILD_DIR:-build}
OUT=$(realpath -m "${1:-docs/screenshots/social}")
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; [ -n "${QV_KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
DATA="$WORK/data"
mkdir -p "$DATA"

# A player who signed in on an earlier run but whose login this computer no longer holds: the
# launch asks again with the sheet.
"$BUILD_DIR/qvtool" prefs set QvSignedAs Facebook --text --data-dir "$DATA" >/dev/null
# A notification with coins that fell due while the game was closed.
NOW=$(date +%s)
cat > "$DATA/notifications.json" <<JSON
{"pending":[{"identifier":"QV_Daily_0","type":"Daily","title":"Your daily coins are here!",
 "message":"Come back and collect 250 coins.","coins":"250","sound":true,"badge":true,"color":false,
 "imageTag":0,"due_unix":$((NOW - 60))}],"delivered":[]}
JSON

DISPLAY_NUM=$(( 90 + RANDOM % 400 ))
Xvfb ":$DISPLAY_NUM" -screen 0 900x1000x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
export DISPLAY=":$DISPLAY_NUM"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || sleep 1

cat > "$WORK/dunstrc" <<'RC'
[global]
    font = Noto Sans 12
    width = 320
    origin = top-right
    offset = 10x10
    frame_width = 2
    frame_color = "#4a7bd0"
    mouse_left_click = do_action, close_current
[urgency_normal]
    background = "#fdf6e3"
    foreground = "#3b2a10"
    timeout = 0
RC

cat > "$WORK/game.txt" <<'SCRIPT'
wait 4
screenshot SHEET
wait 1
tap btnSignIn
wait 4
tap btnAccept
wait 5
dump DUMP1
wait 5
dump DUMP2
quit
SCRIPT
sed -i "s#SHEET#$OUT/signin_sheet.png#; s#DUMP1#$WORK/dump1.json#; s#DUMP2#$WORK/dump2.json#" "$WORK/game.txt"

dbus-run-session -- bash -c '
  set -e
  dunst -config "'"$WORK"'/dunstrc" >"'"$WORK"'/dunst.log" 2>&1 &
  sleep 1
  "'"$BUILD_DIR"'/quorvel" --data-dir "'"$DATA"'" --script "'"$WORK"'/game.txt" >"'"$WORK"'/game.log" 2>&1 &
  GAME=$!
  # Type a name into the sheet once the window is there.
  sleep 2.5
  WIN=$(xdotool search --sync --name "^Quorvel$" | head -1)
  xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
  xdotool type --delay 60 "Ada Lovelace"
  sleep 4.5
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "'"$OUT"'/desktop_notification.png"
  # Once the game has landed, click the notification (top right): the game comes forward and
  # owes its coins once; a second click finds it gone.
  sleep 7.5
  xdotool mousemove 720 40 click 1
  sleep 0.5
  xdotool mousemove 720 40 click 1
  wait $GAME
'
python3 - "$WORK" <<'PY'
import json, sys
w = sys.argv[1]
d1 = json.load(open(w + "/dump1.json"))
d2 = json.load(open(w + "/dump2.json"))
print("login:", json.dumps(d1["login"]))
print("scene:", d2.get("scene"), json.dumps(d2["launch"]))
print("before the click:", json.dumps(d1["notifications"]["delivered"]), "arrear", json.dumps(d1["launch"]["arrearBonus"]))
print("after the click:", json.dumps(d2["notifications"]["delivered"]), "arrear", json.dumps(d2["launch"]["arrearBonus"]))
PY
# The sheet on a tablet-sized screen (headless, empty name field).
TAB="$WORK/tablet"
mkdir -p "$TAB"
"$BUILD_DIR/qvtool" prefs set QvSignedAs Facebook --text --data-dir "$TAB" >/dev/null
printf 'wait 3\nscreenshot %s\nquit\n' "$OUT/signin_sheet_tablet.png" > "$WORK/tablet.txt"
"$BUILD_DIR/quorvel" --headless --size 768x1024 --data-dir "$TAB" --script "$WORK/tablet.txt" >/dev/null 2>&1
# From the home's settings: the sheet, then (answered by the setting) the one-time login reward.
for run in sheet reward; do
  H="$WORK/home-$run"
  mkdir -p "$H"
  "$BUILD_DIR/qvtool" player set level 5 --data-dir "$H" >/dev/null
  "$BUILD_DIR/qvtool" prefs set QvPrivacyPolicyAccepted 1 --int --data-dir "$H" >/dev/null
  shot=$([ $run = sheet ] && echo signin_from_settings.png || echo login_reward_at_home.png)
  printf 'wait 6\ntap btnSettings\nwait 1\ntap btnFbLogin\nwait 4\nscreenshot %s\nquit\n' "$OUT/$shot" > "$WORK/home.txt"
  answer=$([ $run = sheet ] && echo sheet || echo success:Ada)
  QV_SOCIAL_SIGNIN=$answer "$BUILD_DIR/quorvel" --headless --data-dir "$H" --script "$WORK/home.txt" >/dev/null 2>&1
done
echo "screenshots in $OUT"
