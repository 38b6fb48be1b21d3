#!/usr/bin/env bash
# Load figures of qvserver on this machine: PostgreSQL's own pgbench (simple-update) as the
# database's ceiling, then qvtool loadtest against qvserver on the same cluster and on SQLite.
# Usage: bench/server_load.sh [CLIENTS] [SECONDS]      (build first; runs as root or a normal user)
set -euo pipefail
cd "$(dirname "$0")/.."
CLIENTS=${1:-64}
SECONDS_RUN=${2:-15}
BUILD=${QV_BUILD_DIR:-build}
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$PGBIN/initdb" ] || { echo "PostgreSQL is not installed (scripts/setup.sh)"; exit 1; }

WORK=$(mktemp -d /tmp/qvbench-XXXXXX)
AS=""
if [ "$(id -u)" -eq 0 ]; then AS="runuser -u postgres --"; chown postgres "$WORK"; fi
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  $AS "$PGBIN/pg_ctl" -D "$WORK/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

$AS "$PGBIN/initdb" -D "$WORK/data" -A trust -U postgres -E UTF8 >/dev/null
# Durable defaults (fsync, synchronous_commit on); only the connection limit is raised.
$AS "$PGBIN/pg_ctl" -D "$WORK/data" -l "$WORK/pg.log" -w \
  -o "-k $WORK -c listen_addresses='' -p 5432 -c max_connections=300 -c shared_buffers=256MB" start >/dev/null
PSQL="$AS $PGBIN/psql -q -h $WORK -U postgres"

echo "== pgbench simple-update, $CLIENTS clients, ${SECONDS_RUN}s"
$PSQL -d postgres -c "CREATE DATABASE bench" >/dev/null
$AS "$PGBIN/pgbench" -h "$WORK" -U postgres -i -s 10 -q bench >/dev/null 2>&1
$AS "$PGBIN/pgbench" -h "$WORK" -U postgres -b simple-update -c "$CLIENTS" -j 8 -T "$SECONDS_RUN" -P 5 bench 2>&1 |
  grep -E "^tps|latency average|latency stddev|number of failed" || true

run_server() {  # db-url
  rm -f "$WORK/port"
  "$BUILD/qvserver" --db "$1" serve --port 0 --port-file "$WORK/port" --threads $((CLIENTS * 2)) \
    --db-connections "$CLIENTS" --config-dir config/server --static config/server/assets 2>"$WORK/server.log" &
  SERVER_PID=$!
  for _ in $(seq 200); do [ -f "$WORK/port" ] && break; sleep 0.05; done
}
stop_server() { kill "$SERVER_PID"; wait "$SERVER_PID" || true; SERVER_PID=""; }

echo "== qvserver on PostgreSQL, $CLIENTS clients, coins updates"
$PSQL -d postgres -c "CREATE DATABASE qv" >/dev/null
run_server "postgresql:///qv?host=$WORK&port=5432&user=postgres"
"$BUILD/qvtool" loadtest --url "http://127.0.0.1:$(cat "$WORK/port")/" --clients "$CLIENTS" --seconds "$SECONDS_RUN" --levels-every 0
echo "== qvserver on PostgreSQL, $CLIENTS clients, every 10th update the per-level records"
"$BUILD/qvtool" loadtest --url "http://127.0.0.1:$(cat "$WORK/port")/" --clients "$CLIENTS" --seconds "$SECONDS_RUN" --levels-every 10
stop_server

echo "== qvserver on SQLite (WAL, synchronous FULL), $CLIENTS clients, coins updates"
chmod 777 "$WORK"
run_server "sqlite:$WORK/players.db"
"$BUILD/qvtool" loadtest --url "http://127.0.0.1:$(cat "$WORK/port")/" --clients "$CLIENTS" --seconds "$SECONDS_RUN" --levels-every 0
stop_server
