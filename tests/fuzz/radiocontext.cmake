# The consumer of a server's radio contexts fed contexts of arbitrary bytes,
# the rates they report followed as the engine follows them (scripts/fuzz.sh
# runs it from seeds/radiocontext).
tarnx_fuzz_target(fuzz_radiocontext SOURCES ${CMAKE_CURRENT_LIST_DIR}/radiocontext.cpp
  UNDER_TEST srvlib/RadioContextTracker.cpp platform/Pace.cpp)
