# pel_add_test(NAME name SOURCES a_test.cc ... LIBS lib ... [LABELS l ...] [DB])
# Builds one GoogleTest binary and registers its tests with CTest.
# Tests get the label "unit", or their first LABELS entry: "db" marks tests
# that open an embedded Firebird database, "server" tests that need the
# Firebird server on 127.0.0.1:3055, "cups" tests that need a running cupsd.
# A later "db" (LABELS cups db) only says that the test opens an embedded
# database too, for the sanitizer's settings.
function(pel_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    PELPRINT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PELPRINT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # One label per test: gtest_discover_tests writes the property unquoted, so
  # a list would keep only its first element.
  set(label unit)
  if(T_LABELS)
    list(GET T_LABELS 0 label)
  endif()
  # The sanitizer build looks for leaks too, except in the libraries that
  # keep process-wide caches until exit (scripts/lsan.supp); the programs the
  # tests start inherit it. Processes that run the embedded Firebird engine
  # are the exception: its threads are still running at exit and the leak
  # checker's own tracer crashes on them now and then, so "db" tests run
  # without it. One variable only: a list would be cut at its first element.
  set(environment)
  if(PELPRINT_SANITIZE)
    if("db" IN_LIST T_LABELS)
      set(environment ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0")
    else()
      set(environment ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
    endif()
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 300 ${environment})
endfunction()
