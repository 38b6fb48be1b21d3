#!/usr/bin/env bash
# Measures the game against its speed budget on this machine and writes docs/performance.md:
# benchmarks from bench/ (Google Benchmark, JSON) and timed runs of the built programs.
#   scripts/perf_report.sh [--quick]     --quick: fewer repetitions, a shorter load test
# Needs a built tree (scripts/setup.sh) and python3; the bot sweep is pinned to two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QV_BUILD_DIR:-build}
QUICK=0
[ "${1:-}" = "--quick" ] && QUICK=1
cmake --build "$BUILD_DIR" -j "$(nproc)" >/dev/null
OUT=$(mktemp -d)
trap 'kill "${SERVER_PID:-}" 2>/dev/null || true; rm -rf "$OUT"' EXIT
reps=5; [ $QUICK = 1 ] && reps=2

bench() {  # bench PROGRAM FILTER NAME [taskset cores]
  local prog=$1 filter=$2 name=$3 pin=${4:-}
  local run=("$BUILD_DIR/bench/$prog" --benchmark_filter="$filter" --benchmark_format=json
             --benchmark_out="$OUT/$name.json" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true)
  [ -n "$pin" ] && run=(taskset -c "$pin" "${run[@]}" ) && run=("${run[@]/--benchmark_repetitions=$reps/--benchmark_repetitions=1}")
  "${run[@]}" >/dev/null 2>"$OUT/$name.err" || { echo "benchmark $prog failed:" >&2; cat "$OUT/$name.err" >&2; exit 1; }
}
echo "benchmarks…"
bench board_level_bench 'BM_LoadLevel300' load
bench board_level_bench 'BM_HintQuestion300' hint
bench board_frame_bench 'BM_BoardFrame300' frame
bench state_records_bench 'BM_SaveMyDataSqlite' save
bench services_prefs_bench 'BM_DurableRecordWrite/4096' record
bench level_bot_bench 'BM_SweepAllLevels20Deals' sweep 0,1

# Start to the first board frame: the process starts, the board scene draws its first frame and the
# script's dump after it arrives on standard output (median of several runs).
first_frame() {  # first_frame headless|window
  local mode=$1 times=()
  for i in $(seq 1 $((reps + 2))); do
    rm -rf "$OUT/data"
    local args=(--data-dir "$OUT/data" --level 5 --script "$OUT/first.txt")
    [ "$mode" = headless ] && args=(--headless "${args[@]}")
    local t0 t1
    t0=$(date +%s%N)
    "$BUILD_DIR/quorvel" "${args[@]}" 2>/dev/null | head -c 1 >/dev/null
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
printf 'frames 1\ndump\nquit\n' >"$OUT/first.txt"
echo "start to first board frame…"
HEADLESS_US=$(first_frame headless)
if [ -n "${DISPLAY:-}" ]; then
  WINDOW_US=$(first_frame window)
elif command -v xvfb-run >/dev/null; then
  WINDOW_US=$(QV_BUILD_DIR="$BUILD_DIR" xvfb-run -a -s "-screen 0 1080x1920x24" bash -c "$(declare -f first_frame); OUT='$OUT'; BUILD_DIR='$BUILD_DIR'; reps=$reps; first_frame window")
else
  WINDOW_US=""
fi

# Server throughput: qvserver on SQLite, qvtool's load test with 16 players streaming updates.
echo "server throughput…"
"$BUILD_DIR/qvserver" --db "sqlite:$OUT/server.sqlite" serve --port 0 --port-file "$OUT/port" \
  --config-dir config/server >"$OUT/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 100); do [ -s "$OUT/port" ] && break; sleep 0.1; done
LOAD_SECONDS=10; [ $QUICK = 1 ] && LOAD_SECONDS=3
"$BUILD_DIR/qvtool" loadtest --url "http://127.0.0.1:$(cat "$OUT/port")/" --clients 16 --seconds $LOAD_SECONDS \
  --quiet >"$OUT/load.txt"
kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true

python3 - "$OUT" "$HEADLESS_US" "$WINDOW_US" >docs/performance.md <<'PY'
import json, os, platform, subprocess, sys, datetime
out, headless_us, window_us = sys.argv[1], sys.argv[2], sys.argv[3]

def bench(name, run, stat="median"):
    with open(os.path.join(out, name + ".json")) as f:
        data = json.load(f)
    for b in data["benchmarks"]:
        label = b.get("run_name", b["name"])
        if label.startswith(run) and (b.get("aggregate_name", stat) == stat):
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            return b["real_time"] * scale, data["context"]
    raise SystemExit("no benchmark " + run + " in " + name)

rows = []  # (what, figure seconds, budget seconds or None, how)
def row(what, seconds, budget, how):
    rows.append((what, seconds, budget, how))

t, ctx = bench("load", "BM_LoadLevel300")
row("Level load (300-tile template: read, deal, tiles and probes)", t, 3e-3, "bench/board_level_bench BM_LoadLevel300")
t, _ = bench("frame", "BM_BoardFrame300/drawList:1")
row("Board frame, 300 tiles (engine step + draw list)", t, 0.5e-3, "bench/board_frame_bench BM_BoardFrame300/drawList:1")
t, _ = bench("frame", "BM_BoardFrame300/drawList:0")
row("Board frame, 300 tiles (engine step only)", t, 0.5e-3, "bench/board_frame_bench BM_BoardFrame300/drawList:0")
t, _ = bench("hint", "BM_HintQuestion300/0")
row("Hint question, 300 tiles, empty tray", t, 20e-6, "bench/board_level_bench BM_HintQuestion300/0")
t, _ = bench("hint", "BM_HintQuestion300/5")
row("Hint question, 300 tiles, five kinds in the tray", t, 20e-6, "bench/board_level_bench BM_HintQuestion300/5")
t, _ = bench("save", "BM_SaveMyDataSqlite")
row("Durable save (player record enciphered, written, flushed to SQLite)", t, 2e-3, "bench/state_records_bench BM_SaveMyDataSqlite")
t, _ = bench("record", "BM_DurableRecordWrite/4096")
row("Durable write of a 4 KiB record", t, 2e-3, "bench/services_prefs_bench BM_DurableRecordWrite/4096")
t, _ = bench("sweep", "BM_SweepAllLevels20Deals", stat="")
row("Bot sweep: 2730 levels × 20 deals, 2 threads pinned to 2 cores", t, 300.0, "bench/level_bot_bench BM_SweepAllLevels20Deals/2 under taskset -c 0,1")
row("Start to first board frame, headless", int(headless_us) * 1e-6, 0.3, "quorvel --headless --level 5: process start to the dump after frame 1")
if window_us:
    row("Start to first board frame, window (Xvfb when no display)", int(window_us) * 1e-6, None,
        "quorvel --level 5 in a window: process start to the dump after frame 1")

load = dict(line.split(": ", 1) for line in open(os.path.join(out, "load.txt")).read().splitlines() if ": " in line)

def fmt(s):
    if s >= 1: return f"{s:.2f} s"
    if s >= 1e-3: return f"{s * 1e3:.3f} ms"
    return f"{s * 1e6:.2f} µs"

print("# Performance")
print()
print("Made by `scripts/perf_report.sh` on this machine; run it again to refresh. Figures are medians of")
print("repeated runs (the sweep runs once). Benchmarks live in `bench/`; the timed runs use the built programs.")
print()
cpu = ""
try:
    cpu = [l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")][0]
except Exception:
    pass
print(f"Machine: {cpu or platform.processor()}, {ctx.get('num_cpus')} logical CPUs, {platform.system()} {platform.release()}; "
      f"build type {ctx.get('library_build_type', '?')} benchmark library, game built RelWithDebInfo. "
      f"Date: {datetime.date.today().isoformat()}.")
print()
print("| Measure | Figure | Budget | Within | How |")
print("|---|---|---|---|---|")
for what, s, budget, how in rows:
    ok = "—" if budget is None else ("yes" if s <= budget else "**no**")
    print(f"| {what} | {fmt(s)} | {'—' if budget is None else '≤ ' + fmt(budget)} | {ok} | {how} |")
print(f"| Server throughput (qvserver on SQLite, {load.get('clients')} players streaming updates) | "
      f"{load.get('requests/s')} updates/s, p50 {load.get('p50 ms')} ms, p99 {load.get('p99 ms')} ms, "
      f"errors {int(load.get('errors', 0)) + int(load.get('transport errors', 0))} | — | — | qvtool loadtest --clients 16 for {load.get('seconds')} s |")
PY
echo "wrote docs/performance.md"
cat docs/performance.md
