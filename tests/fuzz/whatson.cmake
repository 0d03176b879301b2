# The broadcast schedule service's answer read from arbitrary bytes
# (scripts/fuzz.sh runs it from seeds/whatson).
tarnx_fuzz_target(fuzz_whatson SOURCES ${CMAKE_CURRENT_LIST_DIR}/whatson.cpp
  UNDER_TEST decoders/whatson/ScheduleReply.cpp decoders/whatson/RFStation.cpp lists/Bookmarks.cpp
    lists/BookmarkEntry.cpp
  LIBS Qt5::Gui)
