#!/usr/bin/env bash
# Runs the window's test of action sequences (tuning through each control, rates,
# channels, live blocks, playbacks of the test's recordings and of the program's
# own and their ends, a remote server's reports, session and transitions, the
# remote spectrum, scripts alone and beside another step, calibration,
# recordings, memories) on many more sequences than the test command does,
# from other seeds. Not part of the test command; a sequence that breaks a
# promise is shrunk and listed, with its seed.
#
#   scripts/sequence-soak.sh [seeds] [sequences per seed]   (default 20 seeds of 50)
#
# TARNX_TEST_BUILD names the sanitized test build (build/test, made by
# scripts/build-tests.sh test_mainwindow); TARNX_SEQUENCE_FIRST_SEED the first seed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARNX_TEST_BUILD:-$root/build/test}
seeds=${1:-20}
count=${2:-50}
first=${TARNX_SEQUENCE_FIRST_SEED:-$(date +%s)}
failed=0
for ((i = 0; i < seeds; i++)); do
  seed=$((first + i))
  echo "seed $seed"
  if ! TARNX_SEQUENCE_SEED=$seed TARNX_SEQUENCE_COUNT=$count QT_QPA_PLATFORM=offscreen \
    "$build/tests/test_mainwindow" --gtest_filter='HandbackSequences.*' --gtest_brief=1; then
    failed=$((failed + 1))
  fi
done
echo "$failed of $seeds seeds found a broken promise"
[ "$failed" -eq 0 ]
