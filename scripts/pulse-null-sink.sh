# Sourced by the test command: starts private PulseAudio servers whose default
# sink is a null sink ("tarnx_null"); tests play into it and record its monitor
# ("tarnx_null.monitor"). The programs that do (CTest runs them with
# TARNX_SHARED_SINK) each take a server of their own from a pool of
# TARNX_SOUND_SINKS (by default one for every four processors): CTest hands
# them out as resources (TARNX_SINK_SPEC, which the test list reads), so that
# two of them never play into one sink, and tests/support/SoundServers.cpp
# picks the one handed out. The test programs that neither play nor record
# switch to another, quiet server with a sink of the same name that nobody plays
# into (TARNX_QUIET_PULSE_SERVER): every stream that starts or stops on a sink
# sends its clients sink and source events, and Qt's PulseAudio back-end can
# abort at exit when one arrives as it disconnects. CTest runs TARNX_TEST_JOBS
# programs at once: one per processor, beside those that play.
# The servers stop when the sourcing shell exits.
pulse_dir=$(mktemp -d /tmp/tarnx-pulse.XXXXXX)
# ALSA, the other sound system Qt lists devices from, gets a configuration of the
# tests' own with one device that discards: the machine's ALSA plug-ins (JACK,
# OSS, up-mixing, PulseAudio's bridge...) stay out of every device list, whose
# cost (minutes a list under ThreadSanitizer) would otherwise depend on them.
export ALSA_CONFIG_PATH=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/fixtures/alsa-null.conf
export XDG_RUNTIME_DIR=$pulse_dir
export PULSE_RUNTIME_PATH=$pulse_dir/pulse
export PULSE_STATE_PATH=$pulse_dir/state
export TARNX_QUIET_PULSE_SERVER=unix:$pulse_dir/quiet
# name, socket: a server with runtime and state folders of its own (one daemon per folder).
start_pulse() {
  PULSE_RUNTIME_PATH=$pulse_dir/$1-runtime PULSE_STATE_PATH=$pulse_dir/$1-state \
    pulseaudio -n --daemonize=yes --exit-idle-time=-1 --system=no \
    --load="module-null-sink sink_name=tarnx_null" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$2" \
    2>"$pulse_dir/$1.log" || echo "warning: PulseAudio ($1) did not start; sound tests will fail" >&2
}
pulse_servers=("$TARNX_QUIET_PULSE_SERVER")
sink_resources=()
TARNX_SINK_SERVERS=""
sinks=${TARNX_SOUND_SINKS:-$(($(nproc) / 4))}
((sinks >= 1)) || sinks=1
export TARNX_TEST_JOBS=${TARNX_TEST_JOBS:-$(($(nproc) + sinks))}
for ((sink = 0; sink < sinks; sink++)); do
  start_pulse "sink$sink" "$pulse_dir/sink$sink"
  pulse_servers+=("unix:$pulse_dir/sink$sink")
  sink_resources+=("{\"id\": \"$sink\", \"slots\": 1}")
  TARNX_SINK_SERVERS+="${TARNX_SINK_SERVERS:+ }unix:$pulse_dir/sink$sink"
done
export TARNX_SINK_SERVERS
# A program run by hand, outside CTest, plays into the first sink.
export PULSE_SERVER=${pulse_servers[1]}
start_pulse quiet "$pulse_dir/quiet"
export TARNX_SINK_SPEC=$pulse_dir/sinks.json
(IFS=,; echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"sinks\": [${sink_resources[*]}]}]}") \
  >"$TARNX_SINK_SPEC"
for server in "${pulse_servers[@]}"; do
  for _ in $(seq 50); do
    PULSE_SERVER=$server pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
done
stop_pulse() {
  for server in "${pulse_servers[@]}"; do
    PULSE_SERVER=$server pactl exit >/dev/null 2>&1 || true
  done
  rm -rf "$pulse_dir"
}
trap stop_pulse EXIT
