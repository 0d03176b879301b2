# tarnx_add_test_groups(<target> [SUFFIX <s>] [TIMEOUT <seconds per case>]
#                       [SHARED_SINK | OWN_SOUND_SERVER] [SOUND_SERVER pipewire]
#                       [LEAVE_OUT <regex>] [ENVIRONMENT <VAR=value>...])
# Registers a gtest program with CTest as one test per group of at most
# kTestGroupSize cases of one suite ("Suite.1", "Suite.2", ...; "Suite" when one
# group holds the whole suite), each running its cases in one process with
# --gtest_filter. Starting a sanitized Qt test program costs about a second of
# CPU, so one process per case doubled the suite's time; gtest still names each
# failing case in the output. The groups are listed after each build from the
# program itself (--gtest_list_tests), as gtest_discover_tests does.
set(kTestGroupSize 8)
# SHARED_SINK: the program plays into a null sink and records it; each group
# takes a sink of its own from the pool scripts/pulse-null-sink.sh starts (the
# CTest resource "sinks"), and the groups start before the others: they wait on
# the sound, and are the longest. They judge the sound as it plays, so the
# other programs run at a lower priority (nice): with every processor busy,
# those only take longer.
# OWN_SOUND_SERVER: the program starts sound servers of its own and judges the
# sound it plays into them: no sink from the pool, but the same priority and
# early start.
# Either takes one of the slots for programs that judge sound (the CTest resource
# "sound_programs", one for every two processors): each needs its share of the
# processors as the sound plays, whoever's server it plays into.
# SOUND_SERVER pipewire: the sound test's run on PipeWire's PulseAudio layer, where
# the machine has PulseAudio too (TARNX_SOUND_SERVER=pipewire): its sinks come
# from the second pool ("pipewire_sinks"), its own servers are PipeWire's.
# LEAVE_OUT: cases ("Suite.Case") that match are not registered.
# Suites whose cases each need a process of their own (process-wide state that
# one case sets up for good) run one case per process; tests/CMakeLists.txt
# names them in TARNX_ISOLATED_SUITES.

function(tarnx_add_test_groups target)
  cmake_parse_arguments(ARG "SHARED_SINK;OWN_SOUND_SERVER" "SUFFIX;TIMEOUT;SOUND_SERVER;LEAVE_OUT" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  string(MAKE_C_IDENTIFIER "${target}${ARG_SUFFIX}" id)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${id}_groups.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${id}_include.cmake)
  string(REPLACE ";" "," isolated "${TARNX_ISOLATED_SUITES}")
  set(yield "")
  if(NOT ARG_SHARED_SINK AND NOT ARG_OWN_SOUND_SERVER)
    find_program(TARNX_NICE nice REQUIRED)
    set(yield ${TARNX_NICE})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D program=$<TARGET_FILE:${target}> -D list_file=${list_file} -D nice=${yield}
      -D suffix=${ARG_SUFFIX} -D group_size=${kTestGroupSize} -D case_timeout=${ARG_TIMEOUT}
      -D work_dir=${CMAKE_CURRENT_BINARY_DIR} -D isolated=${isolated} -D leave_out=${ARG_LEAVE_OUT}
      -P ${PROJECT_SOURCE_DIR}/cmake/TestGroupsList.cmake
    BYPRODUCTS ${list_file}
    VERBATIM)
  # Properties shared by every group, written here where the environment list
  # is still whole.
  set(shared "")
  set(pool sinks)
  if(ARG_SOUND_SERVER)
    set(pool ${ARG_SOUND_SERVER}_sinks)
    list(APPEND ARG_ENVIRONMENT TARNX_SOUND_SERVER=${ARG_SOUND_SERVER})
  endif()
  if(ARG_SHARED_SINK)
    string(APPEND shared " RESOURCE_GROUPS ${pool}:1,sound_programs:1 COST 1000")
    list(APPEND ARG_ENVIRONMENT TARNX_SHARED_SINK=1)
  elseif(ARG_OWN_SOUND_SERVER)
    string(APPEND shared " RESOURCE_GROUPS sound_programs:1 COST 1000")
  endif()
  if(ARG_ENVIRONMENT)
    string(APPEND shared " ENVIRONMENT [==[${ARG_ENVIRONMENT}]==]")
  endif()
  set(apply_shared "")
  if(shared)
    set(apply_shared "  set_tests_properties(\${groups} PROPERTIES${shared})\n")
  endif()
  file(WRITE ${include_file}
    "if(EXISTS [==[${list_file}]==])\n"
    "  include([==[${list_file}]==])\n"
    "${apply_shared}"
    "else()\n"
    "  add_test(${id}_NOT_BUILT ${id}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
