#!/usr/bin/env bash
# Builds the threaded tests (the core's mailbox and thread helpers, engine,
# sound, sound-server faults, remote streams, map and GPS, receiver back-ends
# and serial link, end to end, scripts, main window with its side threads and
# accessory link) with ThreadSanitizer in a second build and
# runs them once, with sound servers of their own. Any report fails the run;
# tests/tsan.supp silences third-party code only. One program must be reported
# (tests/racecontrol): a stage that no longer sees a race across Qt's event
# queue fails too.
#   scripts/tsan.sh [build|run]     (both when none)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARNX_TSAN_BUILD:-$root/build/tsan}
step=${1:-all}
programs=(test_core test_engine test_sound test_soundserver test_srvlib test_map test_hardware test_e2e test_scripting test_mainwindow)

if [ "$step" != run ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNX_TSAN=ON -DTARNX_TESTS=ON -DTARNX_BENCH=OFF
  # Only what these programs need (with the fixtures they load), and the race
  # this stage must report, which checks that it still can.
  cmake --build "$build" --target "${programs[@]}" Synthetic unordered_handoff
fi
[ "$step" != build ] || exit 0

# Memory touched only inside libraries not built with ThreadSanitizer (Qt,
# PulseAudio, glibc) is not checked: their own locks are invisible to it. What
# our code reads and writes is, on either side of every report.
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp ignore_noninstrumented_modules=1 halt_on_error=0 exitcode=66 second_deadlock_stack=1 history_size=4"
export QT_QPA_PLATFORM=offscreen
# The sound servers stop on the way out, also when the test command is stopped.
trap 'exit 143' TERM
source "$root/scripts/pulse-null-sink.sh"
# Tests of programs not built here are listed by CTest as *_NOT_BUILT. The sound
# tests' second run, on PipeWire, runs in the AddressSanitizer suite only, so
# that this stage takes the time it took.
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$TARNX_TEST_JOBS" -E '_NOT_BUILT$|[.]pipewire$'
