#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (TARNX_FUZZ_SECONDS, default 30) from its seed corpus, as many at once as
# there are cores. Each run's log (libFuzzer's report and the target's own
# prints, the last MiB of them) is shown only when it fails, and its last
# figures (inputs tried, inputs per second) are printed.
#   scripts/fuzz.sh [build|run]     (both when none)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARNX_FUZZ_BUILD:-$root/build/fuzz}
seconds=${TARNX_FUZZ_SECONDS:-30}
jobs=${TARNX_FUZZ_JOBS:-$(nproc)}
step=${1:-all}

[ -d "$root/tests/fuzz" ] || exit 0
if [ "$step" != run ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNX_FUZZ=ON -DTARNX_TESTS=ON -DTARNX_BENCH=OFF
  cmake --build "$build" --target fuzz_targets
fi
[ "$step" != build ] || exit 0

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Runs one target; its log goes to $logs/<name>.log, its status to <name>.rc.
fuzz_one() {
  local target=$1 name corpus seeds rc=0
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds="$root/tests/fuzz/seeds/${name#fuzz_}"
  # A target may name leaks of third-party code to leave out (tests/fuzz/<name>.lsan.supp),
  # and flags of its own (tests/fuzz/<name>.options: a -max_len that lets an
  # input hold the longest list a server may send).
  local suppressions="$root/tests/fuzz/${name#fuzz_}.lsan.supp"
  local options="$root/tests/fuzz/${name#fuzz_}.options"
  # The target's stdout goes out line by line, so that what it printed before
  # a crash is in the log; the log keeps its last MiB.
  LSAN_OPTIONS=$( [ -f "$suppressions" ] && echo "suppressions=$suppressions" ) \
  stdbuf -oL "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 $( [ -f "$options" ] && cat "$options" ) \
    "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 | tail -c 1048576 >"$logs/$name.log" || rc=$?
  rm -rf "$corpus"
  echo "$rc" >"$logs/$name.rc"
}

targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$logs/$name.log" | tail -1)
  if [ "$(cat "$logs/$name.rc")" != 0 ]; then
    # Kept beside the build: the report's end below, the target's prints before it there.
    cp "$logs/$name.log" "$build/$name.log"
    echo "$name FAILED (its whole log: $build/$name.log):"
    tail -50 "$logs/$name.log"
    failed=1
  else
    echo "$name: ${runs:-?} inputs, ${rate:-?} inputs/s"
  fi
done
exit "$failed"
