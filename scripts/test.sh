#!/usr/bin/env bash
# Installs what is missing (scripts/setup-debian.sh test), builds the program and its tests with AddressSanitizer
# and LeakSanitizer, and the threaded tests with ThreadSanitizer (scripts/tsan.sh);
# runs both suites headless (offscreen Qt, private sound servers' null sinks) side by
# side, as they mostly wait on the sound and on timers, while the fuzzers build;
# then runs the fuzzers (scripts/fuzz.sh). Every stage runs even when one
# before it failed (except those that need what failed to build), and the time
# of each is printed at the end. Exits non-zero when anything fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARNX_TEST_BUILD:-$root/build/test}
stages=$(mktemp -d /tmp/tarnx-stages.XXXXXX)
begin=$EPOCHREALTIME
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A background_pids=()

# stage <name> <command...>: names one stage and runs it in a subshell of its
# own (so that the processor time of what it ran is its own); records its
# start, end, processor time and status.
stage() {
  local name=$1
  shift
  echo "======== $name ========"
  (
    start=$EPOCHREALTIME
    status=0
    "$@" || status=$?
    # The second line of times (run here, not in a pipe's subshell): user and
    # system time of everything the stage ran, as 1m2.345s.
    times_file=$stages/times.$BASHPID
    times >"$times_file"
    cpu=$(awk 'END { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } print s }' "$times_file")
    echo "$start|$EPOCHREALTIME|$cpu|$status|$name" >>"$stages/table"
    exit "$status"
  )
}

# background <name> <command...>: a stage run beside the next ones, in a process
# group of its own (stopped with the test command), its output kept until
# finish shows it.
background() {
  set -m
  stage "$@" >"$stages/$1.log" 2>&1 &
  background_pids[$1]=$!
  set +m
}

# finish <name>: waits for a background stage and shows its output (without
# Ninja's progress lines); returns its status.
finish() {
  local status=0
  wait "${background_pids[$1]}" || status=$?
  unset "background_pids[$1]"
  grep -Ev '^\[[0-9]+/[0-9]+\] ' "$stages/$1.log"
  return "$status"
}

# skipped <name>: a stage left out because what it needs failed to build.
skipped() {
  echo "$EPOCHREALTIME|$EPOCHREALTIME|0|skipped|$1" >>"$stages/table"
}

stop() {
  for pid in "${background_pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  exit 130
}
trap stop INT TERM
trap 'rm -rf "$stages"' EXIT

asan_suite() {
  source "$root/scripts/pulse-null-sink.sh"
  export QT_QPA_PLATFORM=offscreen
  ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$TARNX_TEST_JOBS"
}

stage setup bash "$root/scripts/setup-debian.sh" test || exit 1
stage "ASan build" bash "$root/scripts/build-tests.sh"
asan_built=$?
stage "TSan build" bash "$root/scripts/tsan.sh" build
tsan_built=$?
# Each suite has its own sound servers; the fuzz build takes what processor time they leave.
if [ "$tsan_built" = 0 ]; then background "TSan suite" bash "$root/scripts/tsan.sh" run; fi
background "fuzz build" nice -n 19 bash "$root/scripts/fuzz.sh" build
if [ "$asan_built" = 0 ]; then stage "ASan suite" asan_suite; else skipped "ASan suite"; fi
if [ "$tsan_built" = 0 ]; then finish "TSan suite"; else skipped "TSan suite"; fi
if finish "fuzz build"; then stage "fuzz runs" bash "$root/scripts/fuzz.sh" run; else skipped "fuzz runs"; fi

# The stages in the order they started; the start is counted from the test command's.
echo "======== stages on $(nproc) processors (load before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)) ========"
printf '%-12s %8s %8s %8s  %s\n' stage start wall CPU result
failed=0
sort -n "$stages/table" | awk -F'|' -v begin="$begin" -v end="$EPOCHREALTIME" '
  { result = $4 == 0 ? "passed" : $4 == "skipped" ? "skipped" : "failed (" $4 ")"
    printf "%-12s %7.0fs %7.0fs %7.0fs  %s\n", $5, $1 - begin, $2 - $1, $3, result
    cpu += $3 }
  END { printf "%-12s %8s %7.0fs %7.0fs\n", "whole", "", end - begin, cpu }'
! grep -qv '|0|[^|]*$' "$stages/table" || failed=1
exit "$failed"
