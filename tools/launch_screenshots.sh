#!/usr/bin/env bash
# Screenshots of the launch scene under Xvfb, phone (540x960) and tablet (768x1024): the progress bar
# filling (offline), the privacy popup of a first start, and the update popup announced by a local
# qvserver whose settings name a newer version. Usage: tools/launch_screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:-docs/previews/services}
BUILD=${QV_BUILD_DIR:-build}
PORT=${QV_PORT:-18477}
WORK=$(mktemp -d)
mkdir -p "$OUT"
trap '[ -n "${SERVER_PID:-}" ] && kill "$SERVER_PID" 2>/dev/null; rm -rf "$WORK"' EXIT

shot() {  # size script-text data-dir
  local size=$1 text=$2 data=$3
  printf '%b' "$text" > "$WORK/script.txt"
  xvfb-run -a -s "-screen 0 ${size}x24" "$BUILD/quorvel" --size "$size" --data-dir "$data" --seed 3 \
    --script "$WORK/script.txt" 2>/dev/null
}

for size in 540x960 768x1024; do
  # First start: the privacy popup; after accepting, the next start shows the bar filling.
  shot "$size" "network off\nwait 1\nscreenshot $OUT/privacy_$size.png\ntap btnAccept\nwait 1\nquit\n" "$WORK/p$size"
  shot "$size" "network off\nwait 0.5\nscreenshot $OUT/launch_progress_$size.png\nquit\n" "$WORK/p$size"
done

# A server announcing version 9.9: the update popup before landing.
mkdir -p "$WORK/server/settings"
cp config/server/app_config.json config/server/ads_config.json "$WORK/server/settings/"
sed -i 's/"current_version": *"[^"]*"/"current_version": "9.9"/' "$WORK/server/settings/app_config.json"
QV_PORT=$PORT scripts/serve.sh "$WORK/server" > "$WORK/server.log" 2>&1 &
SERVER_PID=$!
sleep 1.5
export QV_SERVER_BASE_URL_PROD=http://127.0.0.1:$PORT/ QV_CONFIG_URL_PROD=http://127.0.0.1:$PORT/Quorvel/Assets/config.json
for size in 540x960 768x1024; do
  shot "$size" "wait 2\nscreenshot $OUT/update_$size.png\nquit\n" "$WORK/p$size"
done
echo "screenshots in $OUT"
