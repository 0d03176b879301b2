# The settings file's reader and its rewrite fed arbitrary bytes (scripts/fuzz.sh
# runs it from seeds/settingsfile).
tarnx_fuzz_target(fuzz_settingsfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/settingsfile.cpp
  UNDER_TEST core/IniText.cpp core/IniValue.cpp core/IniRewrite.cpp core/OutsideText.cpp LIBS Qt5::Core)
