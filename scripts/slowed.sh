#!/usr/bin/env bash
# Runs a command as on a machine at least half as fast: on two processors only,
# each shared with a busy process of the same priority, so that the command gets
# about one processor's worth of time in all. A test that passes only when the
# machine keeps up with it shows here.
#   scripts/slowed.sh <command...>        e.g. scripts/slowed.sh scripts/test.sh
# TARNX_SLOWED_CPUS names the two processors (default: the last two this shell
# may run on). Everything the command starts inherits the two processors, and
# nproc says 2 inside, so the test command sizes its jobs and sound servers to them.
set -euo pipefail
if [ $# = 0 ]; then
  echo "usage: $0 <command...>" >&2
  exit 2
fi

allowed=($(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | awk -F- '
  { last = NF == 2 ? $2 : $1; for (cpu = $1; cpu <= last; cpu++) print cpu }'))
if [ -n "${TARNX_SLOWED_CPUS:-}" ]; then
  IFS=', ' read -r -a cpus <<<"$TARNX_SLOWED_CPUS"
elif ((${#allowed[@]} >= 2)); then
  cpus=("${allowed[@]: -2}")
else
  cpus=("${allowed[@]}")
fi

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Each busy process also ends on its own once this script is gone, however it ended.
for cpu in "${cpus[@]}"; do
  taskset -c "$cpu" bash -c 'while kill -0 "$1" 2>/dev/null; do for ((i = 0; i < 100000; i++)); do :; done; done' busy $$ &
  busy+=($!)
done

echo "slowed: on processors ${cpus[*]}, each shared with a busy process (load: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
status=0
(IFS=,; exec taskset -c "${cpus[*]}" "$@") || status=$?
echo "slowed: ended with status $status (load: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
exit "$status"
