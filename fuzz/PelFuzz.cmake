# pel_fuzz_target(NAME LIBRARIES lib... [CORPUS folder])
# With -DPELPRINT_FUZZ=ON (clang) the target links libFuzzer and is a fuzzer.
# Otherwise it links the replay driver (fuzz/replay_main.cc) and CTest
# replays its saved corpus through it: the sanitizer build runs every saved
# input under the address and undefined-behaviour sanitizers.
function(pel_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "LIBRARIES" ${ARGN})
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  endif()
  if(PELPRINT_FUZZ)
    add_executable(${name} ${name}.cc)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${name}.cc ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cc)
    add_test(NAME ${name}_corpus_replay COMMAND ${name} ${ARG_CORPUS})
    set(properties LABELS fuzz TIMEOUT 600)
    if(PELPRINT_SANITIZE)
      list(APPEND properties ENVIRONMENT
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
    endif()
    set_tests_properties(${name}_corpus_replay PROPERTIES ${properties})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
endfunction()
