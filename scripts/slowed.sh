#!/usr/bin/env bash
# Runs a command as on a machine at least half as fast: on two processors only,
# with one processor's worth of time between them. A test that passes only when
# the machine keeps up with it shows here.
#   scripts/slowed.sh <command...>        e.g. scripts/slowed.sh scripts/test.sh
# TARNX_SLOWED_CPUS names the two processors (default: the last two this shell
# may run on). Everything the command starts inherits the two processors, and
# nproc says 2 inside, so the test command sizes its jobs and sound servers to them.
# The time is held by a CPU quota on a control group of its own where this
# shell may make one (as root): the quota slows the command's programs alike,
# whatever their priority, as a slower machine does. Elsewhere a busy process
# shares each processor at the command's own priority; the test command's
# programs that start at a lower one (nice) then get far less than half.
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

# A period of 10 ms: a throttled program waits a few milliseconds at most, not
# long enough to break a sound that plays with a buffer of its own.
period_us=10000
# Real-time threads (the sound servers' own: PipeWire's graph runs on one) keep
# their class, as on a desktop of any speed: a group without a real-time budget
# of its own would have them refused it, and run them as ordinary threads.
rt_runtime_us=100000
group=""
quota_group() {
  local v1=/sys/fs/cgroup/cpu v2=/sys/fs/cgroup
  [ -f /sys/fs/cgroup/unified/cgroup.controllers ] && v2=/sys/fs/cgroup/unified
  if [ -w "$v1" ] && [ -f "$v1/cpu.cfs_quota_us" ]; then
    group=$v1/tarnx-slowed-$$
    mkdir "$group" && echo "$period_us" >"$group/cpu.cfs_period_us" &&
      echo "$period_us" >"$group/cpu.cfs_quota_us"
  elif [ -w "$v2" ] && grep -qw cpu "$v2/cgroup.subtree_control" 2>/dev/null; then
    group=$v2/tarnx-slowed-$$
    mkdir "$group" && echo "$period_us $period_us" >"$group/cpu.max"
  else
    return 1
  fi
}

busy=()
stop() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The group goes once the command's last process has left it: the sound
  # servers it started end a moment after it.
  if [ -n "$group" ]; then
    for _ in $(seq 100); do
      [ -n "$(cat "$group/cgroup.procs" 2>/dev/null)" ] || break
      sleep 0.1
    done
    rmdir "$group" 2>/dev/null || echo "slowed: $group still holds processes of the command" >&2
  fi
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if quota_group 2>/dev/null; then
  how="with one processor's worth of time between them (CPU quota, $group)"
  if [ -f "$group/cpu.rt_runtime_us" ] && ! echo "$rt_runtime_us" >"$group/cpu.rt_runtime_us" 2>/dev/null; then
    how="$how; no real-time budget, so the sound servers' real-time threads run as ordinary ones"
  fi
else
  group=""
  # Each busy process also ends on its own once this script is gone, however it ended.
  for cpu in "${cpus[@]}"; do
    taskset -c "$cpu" bash -c 'while kill -0 "$1" 2>/dev/null; do for ((i = 0; i < 100000; i++)); do :; done; done' busy $$ &
    busy+=($!)
  done
  how="each shared with a busy process"
fi

echo "slowed: on processors ${cpus[*]}, $how (load: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
status=0
(
  [ -z "$group" ] || echo "$BASHPID" >"$group/cgroup.procs"
  IFS=,
  exec taskset -c "${cpus[*]}" "$@"
) || status=$?
echo "slowed: ended with status $status (load: $(cut -d' ' -f1-3 /proc/loadavg))" >&2
exit "$status"
