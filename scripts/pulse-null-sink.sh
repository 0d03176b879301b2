# Sourced by the test command: starts private sound servers whose default sink
# is a null sink ("tarnx_null"); tests play into it and record its monitor
# ("tarnx_null.monitor"). They are PulseAudio servers where PulseAudio is
# installed, and PipeWire with its PulseAudio layer where not
# (scripts/private-pipewire.sh): the two servers a desktop plays on. Where
# both are installed, a second pool of PipeWire servers serves the sound tests'
# second run (their CTest names end in ".pipewire", TARNX_SOUND_SERVER=pipewire),
# so that the tests check both. The programs that play and record (CTest runs
# them with TARNX_SHARED_SINK) each take a server of their own from a pool of
# TARNX_SOUND_SINKS (by default one for every four processors): CTest hands
# them out as resources ("sinks", and "pipewire_sinks" for the second pool;
# TARNX_SINK_SPEC, which the test list reads), so that two of them never play
# into one sink, and tests/support/SoundServers.cpp picks the one handed out.
# A program that judges sound as it plays keeps real time only while it gets
# the processor time it asks for: whatever its server, pooled or its own, each
# takes one of TARNX_SOUND_PROGRAMS (by default one for every two processors)
# too, the CTest resource "sound_programs". The test command runs two suites
# side by side, so the machine runs at most one such program per processor.
# The test programs that neither play nor record switch to another, quiet
# server with a sink of the same name that nobody plays into
# (TARNX_QUIET_PULSE_SERVER): every stream that starts or stops on a sink sends
# its clients sink and source events, and Qt's PulseAudio back-end can abort at
# exit when one arrives as it disconnects. CTest runs TARNX_TEST_JOBS programs
# at once: one per processor, beside those that play.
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
private_pipewire=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/private-pipewire.sh
pipewire_dirs=()
# kind, name: a server with folders of its own (one daemon per folder); its
# address goes to server_address. A PipeWire server ends with the sourcing shell.
start_server() {
  if [ "$1" = pipewire ]; then
    pipewire_dirs+=("$pulse_dir/$2")
    bash "$private_pipewire" start "$pulse_dir/$2" "$BASHPID" ||
      echo "warning: PipeWire ($2) did not start; sound tests will fail" >&2
    server_address="unix:$pulse_dir/$2/pulse/native"
    return
  fi
  PULSE_RUNTIME_PATH=$pulse_dir/$2-runtime PULSE_STATE_PATH=$pulse_dir/$2-state \
    pulseaudio -n --daemonize=yes --exit-idle-time=-1 --system=no \
    --load="module-null-sink sink_name=tarnx_null" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$pulse_dir/$2" \
    2>"$pulse_dir/$2.log" || echo "warning: PulseAudio ($2) did not start; sound tests will fail" >&2
  server_address="unix:$pulse_dir/$2"
}
if command -v pulseaudio >/dev/null; then first_kind=pulseaudio; else first_kind=pipewire; fi
second_kind=""
if [ "$first_kind" = pulseaudio ] && command -v pipewire-pulse >/dev/null && command -v wireplumber >/dev/null; then
  second_kind=pipewire
fi
sinks=${TARNX_SOUND_SINKS:-$(($(nproc) / 4))}
((sinks >= 1)) || sinks=1
export TARNX_TEST_JOBS=${TARNX_TEST_JOBS:-$(($(nproc) + sinks))}
sound_programs=${TARNX_SOUND_PROGRAMS:-$(($(nproc) / 2))}
((sound_programs >= 1)) || sound_programs=1
pulse_servers=()
resources=("\"sound_programs\": [{\"id\": \"0\", \"slots\": $sound_programs}]")
# pool <kind> <resource> <variable>: starts a pool of sinks, the resource CTest
# hands them out as, and the variable that lists their addresses.
pool() {
  local ids=() addresses=""
  for ((sink = 0; sink < sinks; sink++)); do
    start_server "$1" "$2$sink"
    pulse_servers+=("$server_address")
    ids+=("{\"id\": \"$sink\", \"slots\": 1}")
    addresses+="${addresses:+ }$server_address"
  done
  resources+=("\"$2\": [$(IFS=,; echo "${ids[*]}")]")
  export "$3=$addresses"
}
pool "$first_kind" sinks TARNX_SINK_SERVERS
if [ -n "$second_kind" ]; then pool "$second_kind" pipewire_sinks TARNX_PIPEWIRE_SINK_SERVERS; fi
# A program run by hand, outside CTest, plays into the first sink.
export PULSE_SERVER=${pulse_servers[0]}
start_server "$first_kind" quiet
export TARNX_QUIET_PULSE_SERVER=$server_address
pulse_servers+=("$server_address")
export TARNX_SINK_SPEC=$pulse_dir/sinks.json
(IFS=,; echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{${resources[*]}}]}") \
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
  for dir in "${pipewire_dirs[@]}"; do
    bash "$private_pipewire" stop "$dir"
  done
  rm -rf "$pulse_dir"
}
trap stop_pulse EXIT
