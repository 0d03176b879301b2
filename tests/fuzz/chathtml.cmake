# The chat view's HTML lines and its link reader fed arbitrary server texts
# (scripts/fuzz.sh runs it from seeds/chathtml).
tarnx_fuzz_target(fuzz_chathtml SOURCES ${CMAKE_CURRENT_LIST_DIR}/chathtml.cpp
  UNDER_TEST ui/remoteui/ChatHtml.cpp srvlib/WireText.cpp core/OutsideText.cpp LIBS Qt5::Core)
