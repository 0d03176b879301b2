#!/usr/bin/env bash
# A PipeWire sound server of the tests' own, answering the PulseAudio protocol
# as a desktop's does (pipewire, wireplumber and pipewire-pulse), in a folder
# of its own and touching nothing of the user's session: no D-Bus, no systemd
# user units, no X display, none of the machine's sound cards, cameras or
# Bluetooth devices; its configuration and saved state live in the folder.
# Its PulseAudio socket is <folder>/pulse/native; its one sink, "tarnx_null",
# a null sink, is the default, and its monitor "tarnx_null.monitor" records
# what it plays.
#
#   private-pipewire.sh start <folder> [owner pid]   starts it (again, on the same
#       socket) and returns once it answers with its sink the default; it ends by
#       itself once the owner process (by default the caller) is gone
#   private-pipewire.sh stop <folder>                ends it and waits until it is gone
#   private-pipewire.sh signal <signal> <folder>     sends its processes a signal
#       (STOP holds the whole server up, CONT lets it go on)
#   private-pipewire.sh kill-stream <folder> <index> ends a playback stream (the
#       index pactl lists), as the server ends one
set -uo pipefail

command=${1:?command}
shift
if [ "$command" = signal ]; then
  number=${1:?signal}
  shift
fi
dir=${1:?folder}
shift
processes=(pipewire wireplumber pipewire-pulse)

# The processes' environment: everything in the folder; what would reach the
# user's session (its bus, its display, its sound server's folders) left out.
folder_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u PIPEWIRE_REMOTE -u PIPEWIRE_CONFIG_DIR -u PULSE_SERVER
  XDG_RUNTIME_DIR="$dir" PIPEWIRE_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir/pulse"
  XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" HOME="$dir"
  DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus")

pactl_here() {
  PULSE_SERVER="unix:$dir/pulse/native" timeout 20 pactl "$@"
}

# wait_for <tenths of a second> <command...>
wait_for() {
  local tries=$1
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

alive() {
  [ -s "$dir/$1.pid" ] && kill -0 "$(cat "$dir/$1.pid")" 2>/dev/null
}

write_config() {
  mkdir -p "$dir/config/pipewire" "$dir/config/wireplumber/main.lua.d" \
    "$dir/config/wireplumber/bluetooth.lua.d" "$dir/state"
  # The session manager links streams to the default sink; it reaches no device
  # of the machine and no bus.
  cat >"$dir/config/wireplumber/main.lua.d/51-private.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
EOF
  echo 'bluez_monitor.enabled = false' >"$dir/config/wireplumber/bluetooth.lua.d/51-private.lua"
  # The PulseAudio layer starts with the null sink (as a desktop's starts with
  # its sound card), loaded as a module, so that it can be unloaded.
  cat >"$dir/config/pipewire/pipewire-pulse.conf" <<'EOF'
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-rt args = { nice.level = -11 } flags = [ ifexists nofail ] }
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-protocol-pulse args = { } }
]
pulse.cmd = [
    { cmd = "load-module" args = "module-null-sink sink_name=tarnx_null" flags = [ ] }
]
pulse.properties = {
    server.address = [ "unix:native" ]
}
EOF
}

launch() {
  alive "$1" && return 0
  "${folder_env[@]}" setsid "$1" </dev/null >>"$dir/$1.log" 2>&1 &
  echo $! >"$dir/$1.pid"
}

default_is_ours() {
  [ "$(pactl_here get-default-sink 2>/dev/null)" = tarnx_null ]
}

start() {
  local owner=${1:-$PPID}
  mkdir -p "$dir"
  [ -f "$dir/config/pipewire/pipewire-pulse.conf" ] || write_config
  launch pipewire
  wait_for 200 test -S "$dir/pipewire-0" || { echo "PipeWire did not start (log: $dir/pipewire.log)" >&2; return 1; }
  launch wireplumber
  launch pipewire-pulse
  wait_for 200 pactl_here info || { echo "pipewire-pulse did not answer (log: $dir/pipewire-pulse.log)" >&2; return 1; }
  # The default can be set once the session manager has started.
  wait_for 200 eval 'pactl_here set-default-sink tarnx_null && default_is_ours' ||
    { echo "PipeWire's session manager did not take the default sink (log: $dir/wireplumber.log)" >&2; return 1; }
  if ! alive watchdog; then
    # Ends the server once its owner is gone, however the owner ended.
    setsid bash -c 'while kill -0 "$1" 2>/dev/null && [ -d "$2" ]; do sleep 1; done; bash "$3" stop "$2"' \
      watchdog "$owner" "$dir" "$(realpath "$0")" </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/watchdog.pid"
  fi
}

stop() {
  [ -d "$dir" ] || return 0
  local p
  for p in "${processes[@]}"; do
    alive "$p" && kill -TERM "$(cat "$dir/$p.pid")" && kill -CONT "$(cat "$dir/$p.pid")"
  done 2>/dev/null
  for p in "${processes[@]}"; do
    if ! wait_for 100 eval "! alive $p"; then
      kill -KILL "$(cat "$dir/$p.pid")" 2>/dev/null
      wait_for 100 eval "! alive $p"
    fi
    rm -f "$dir/$p.pid"
  done
  # What a server killed leaves behind; the next start makes them again.
  rm -f "$dir/pipewire-0" "$dir/pipewire-0.lock" "$dir/pulse/native" "$dir/pulse/pid"
  ! alive pipewire && ! alive wireplumber && ! alive pipewire-pulse
}

send_signal() {
  local p sent=1
  for p in "${processes[@]}"; do
    alive "$p" && kill "-$number" "$(cat "$dir/$p.pid")" && sent=0
  done
  return "$sent"
}

# A stream's index is its node's serial number; pw-cli ends a node by its id.
kill_stream() {
  local serial=${1:?index} id
  id=$("${folder_env[@]}" pw-cli ls Node | awk -v serial="\"$serial\"" '
    $1 == "id" { id = $2; sub(",", "", id) }
    $1 == "object.serial" && $3 == serial { print id }')
  [ -n "$id" ] && "${folder_env[@]}" pw-cli destroy "$id" >/dev/null
}

case $command in
  start) start "$@" ;;
  stop) stop ;;
  signal) send_signal ;;
  kill-stream) kill_stream "$@" ;;
  *) echo "unknown command: $command" >&2; exit 2 ;;
esac
