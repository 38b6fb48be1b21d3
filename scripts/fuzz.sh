#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs each for SECONDS (default 60), starting from its committed seeds.
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 600 records store
# New inputs collect in build-fuzz/corpus/<target>/, crashes in build-fuzz/crashes/<target>/.
# Exits 1 when any target crashed, hung or ran out of memory; prints executions and coverage per target.
# QV_FUZZ_JOBS targets run side by side (default: half the cores, at least 1).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
BUILD_DIR=${QV_FUZZ_BUILD_DIR:-build-fuzz}
scripts/setup.sh --no-build
# A build that already has the fuzz programs (the sanitizer suite's, build-asan) is only brought up to date.
if ! grep -q '^QV_FUZZ:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
    -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$(nproc)" --target qv_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do n=$(basename "$f" .cpp); targets+=("${n%_fuzz}"); done
fi
jobs=${QV_FUZZ_JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan_system.supp"

run_one() {
  local t=$1 bin="$BUILD_DIR/fuzz/${1}_fuzz" log="$BUILD_DIR/logs/$1.log"
  mkdir -p "$BUILD_DIR/corpus/$t" "$BUILD_DIR/crashes/$t" "$BUILD_DIR/logs"
  local dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=(-dict="fuzz/dict/$t.dict")
  # The first folder takes new inputs; the committed seeds are only read.
  if "$bin" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
       -print_final_stats=1 "${dict[@]}" -artifact_prefix="$BUILD_DIR/crashes/$t/" \
       "$BUILD_DIR/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    echo "ok" >"$BUILD_DIR/logs/$t.status"
  else
    echo "FAILED" >"$BUILD_DIR/logs/$t.status"
  fi
}

running=0
for t in "${targets[@]}"; do
  [ -x "$BUILD_DIR/fuzz/${t}_fuzz" ] || { echo "no fuzz target '$t'" >&2; exit 2; }
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=0
printf '%-16s %8s %14s %10s %8s  %s\n' target seconds executions exec/s cov result
for t in "${targets[@]}"; do
  log="$BUILD_DIR/logs/$t.log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
  status=$(cat "$BUILD_DIR/logs/$t.status")
  printf '%-16s %8s %14s %10s %8s  %s\n' "$t" "$SECONDS_EACH" "${execs:-0}" "${rate:-0}" "${cov:-0}" "$status"
  if [ "$status" != ok ]; then
    failed=1
    echo "---- $t: $(grep -m1 -E 'ERROR|fuzz property broken|runtime error|Test unit written' "$log" || true)"
    grep -E '^artifact_prefix|Test unit written to' "$log" | tail -1 || true
  fi
done
exit $failed
