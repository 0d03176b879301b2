#pragma once

// Points the process at its sound server (scripts/pulse-null-sink.sh), before
// anything connects to one: a program that plays into a null sink and records
// its monitor (TARNX_SHARED_SINK) at the sink CTest handed it
// (CTEST_RESOURCE_GROUP_0_SINKS, an index into TARNX_SINK_SERVERS; in the
// PipeWire run of a sound test, TARNX_SOUND_SERVER=pipewire, the
// ..._PIPEWIRE_SINKS one into TARNX_PIPEWIRE_SINK_SERVERS; the first outside
// CTest), which it holds locked for its whole run, so that no other program
// plays into it meanwhile; the others at the quiet server nobody plays
// into. Without those variables the environment's server is kept.
void chooseSoundServer();
