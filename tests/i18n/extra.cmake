# The catalogue tests run lupdate over the sources of every folder the program
# is built from, and read the catalogue (i18n/*.ts) and the translation file the
# build compiles from it. They need no library of the program.
set(test_libs core)
get_property(program_folders DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
list(FILTER program_folders EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/(tests|bench|i18n)$")
string(JOIN "," translated_sources ${program_folders})
target_compile_definitions(test_i18n PRIVATE
  TARNX_LUPDATE="$<TARGET_FILE:Qt5::lupdate>"
  TARNX_SOURCE_ROOT="${PROJECT_SOURCE_DIR}"
  TARNX_CATALOGUE_DIR="${PROJECT_SOURCE_DIR}/i18n"
  TARNX_TRANSLATED_SOURCES="${translated_sources}")
