# The Mode S decoder fed arbitrary frames of any length, alone or behind the
# framer. Run with scripts/fuzz.sh, or alone:
#   build/fuzz/fuzz/fuzz_modes -max_total_time=30 tests/fuzz/seeds/modes
tarnx_fuzz_target(fuzz_modes
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/modes.cpp
  UNDER_TEST decoders/adsb/ADSBFramer.cpp decoders/adsb/ModeSDecoder.cpp decoders/adsb/ModeSDecoderAircraft.cpp
    decoders/adsb/ModeSDecoderConsole.cpp decoders/adsb/ModeSDecoderParity.cpp decoders/adsb/Clock.cpp
    platform/MutexObject.cpp
  LIBS Qt5::Core Threads::Threads)
