# The README's example script is run as the README shows it (on that file only:
# the test programs share the header compiled for the support library).
set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/scripting/ReadmeExampleTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "TARNX_README=\"${PROJECT_SOURCE_DIR}/README.md\"")
