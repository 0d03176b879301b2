# The readers of a server's JSON replies (sources, streams, the acceptance of a
# tune reply, the server itself, bookmarks and bands) and its session-message
# dispatcher, on arbitrary text (scripts/fuzz.sh runs them).
foreach(reader sourcereply streamreply tunereply serverreply bookmarkreply sessionmessage)
  tarnx_fuzz_target(fuzz_${reader} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${reader}.cpp LIBS srvlib)
endforeach()
