#!/usr/bin/env bash
# Starts qvserver on SQLite in a data folder, with the shipped server settings and configuration
# files. Usage: scripts/serve.sh [DATA_DIR] [-- extra qvserver serve options]
#   QV_PORT (8080), QV_HOST (127.0.0.1), QV_SERVER_DB (sqlite:DATA_DIR/players.db) change the defaults.
#   --tls makes a self-signed certificate for 127.0.0.1 in DATA_DIR and serves HTTPS.
set -euo pipefail
cd "$(dirname "$0")/.."
DATA_DIR=${1:-${XDG_DATA_HOME:-$HOME/.local/share}/quorvel-server}
[ $# -gt 0 ] && shift
TLS=0
EXTRA=()
for a in "$@"; do
  case "$a" in
    --tls) TLS=1 ;;
    --) ;;
    *) EXTRA+=("$a") ;;
  esac
done
PORT=${QV_PORT:-8080}
HOST=${QV_HOST:-127.0.0.1}
BUILD_DIR=${QV_BUILD_DIR:-build}
[ -x "$BUILD_DIR/qvserver" ] || { echo "build first: scripts/setup.sh"; exit 1; }

mkdir -p "$DATA_DIR/assets" "$DATA_DIR/settings"
SCHEME=http
if [ "$TLS" = 1 ]; then
  SCHEME=https
  if [ ! -f "$DATA_DIR/server.crt" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=127.0.0.1" \
      -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
      -keyout "$DATA_DIR/server.key" -out "$DATA_DIR/server.crt" 2>/dev/null
    chmod 600 "$DATA_DIR/server.key"
  fi
  EXTRA+=(--cert "$DATA_DIR/server.crt" --key "$DATA_DIR/server.key")
fi
# The served copies point the game at this server; the settings are copied once and then the
# studio's to edit (the server re-reads them when they change).
sed "s#\"ServerBaseUrl\": *\"[^\"]*\"#\"ServerBaseUrl\": \"$SCHEME://$HOST:$PORT/\"#" config/server/assets/config.json \
  > "$DATA_DIR/assets/config.json"
cp config/server/assets/notification_message.json "$DATA_DIR/assets/"
for f in app_config.json ads_config.json; do
  [ -f "$DATA_DIR/settings/$f" ] || cp "config/server/$f" "$DATA_DIR/settings/"
done

echo "qvserver: $SCHEME://$HOST:$PORT/ (configuration at $SCHEME://$HOST:$PORT/Quorvel/Assets/config.json), data in $DATA_DIR"
exec "$BUILD_DIR/qvserver" --db "${QV_SERVER_DB:-sqlite:$DATA_DIR/players.db}" serve --host "$HOST" --port "$PORT" \
  --static "$DATA_DIR/assets" --config-dir "$DATA_DIR/settings" "${EXTRA[@]}"
