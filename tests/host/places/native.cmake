# The portable readers of the host's places (host/places, all but *_win.cpp,
# part of refcheck_host_core) with their unit tests, under the sanitizers:
# the task file parser reads files anyone could have written.
file(GLOB places_portable_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/places/*.cpp)
list(FILTER places_portable_sources EXCLUDE REGEX "_win\\.cpp$")
file(GLOB places_unit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(host_places_unit_tests ${places_unit_tests})
set_target_properties(host_places_unit_tests PROPERTIES CXX_STANDARD 20)
target_link_libraries(host_places_unit_tests PRIVATE refcheck_host_core gtest gtest_main pthread)
target_compile_options(host_places_unit_tests PRIVATE ${warnings})
gtest_discover_tests(host_places_unit_tests DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS native ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")

# With REFCHECK_FUZZ=ON (clang only): the libFuzzer target over task files and
# cmd.exe lines; scripts/fuzz-task-files.sh builds and runs it. The readers
# are instrumented, the host's text helpers under them are not.
if(REFCHECK_FUZZ)
  add_executable(task_file_fuzzer ${CMAKE_CURRENT_LIST_DIR}/task_file_fuzzer.cpp ${places_portable_sources})
  add_library(task_file_fuzzer_support OBJECT ${PROJECT_SOURCE_DIR}/host/text.cpp
    ${PROJECT_SOURCE_DIR}/src/verdict/command_line.cpp ${PROJECT_SOURCE_DIR}/src/verdict/wide_text.cpp)
  set_target_properties(task_file_fuzzer task_file_fuzzer_support PROPERTIES CXX_STANDARD 20)
  target_include_directories(task_file_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/host/places ${PROJECT_SOURCE_DIR}/host
    ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(task_file_fuzzer_support PRIVATE ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(task_file_fuzzer PRIVATE ${warnings} -fsanitize=fuzzer)
  target_compile_options(task_file_fuzzer_support PRIVATE ${warnings})
  target_sources(task_file_fuzzer PRIVATE $<TARGET_OBJECTS:task_file_fuzzer_support>)
  target_link_options(task_file_fuzzer PRIVATE -fsanitize=fuzzer)

  # Shortcuts read from their bytes (scripts/fuzz-shortcuts.sh).
  add_executable(shell_link_fuzzer ${CMAKE_CURRENT_LIST_DIR}/shell_link_fuzzer.cpp
    ${PROJECT_SOURCE_DIR}/host/places/shell_link_file.cpp ${PROJECT_SOURCE_DIR}/host/places/shortcut_link.cpp)
  set_target_properties(shell_link_fuzzer PROPERTIES CXX_STANDARD 20)
  target_include_directories(shell_link_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/host/places ${PROJECT_SOURCE_DIR}/host
    ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(shell_link_fuzzer PRIVATE ${warnings} -fsanitize=fuzzer)
  target_sources(shell_link_fuzzer PRIVATE $<TARGET_OBJECTS:task_file_fuzzer_support>)
  target_link_options(shell_link_fuzzer PRIVATE -fsanitize=fuzzer)
endif()
