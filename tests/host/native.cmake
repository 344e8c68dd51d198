# The host program's portable parts (refcheck_host_core) natively under the
# sanitizers: the same tests/host/*_test.cpp that host_wine_tests runs under
# Wine, with the registry answered from memory.
file(GLOB host_portable_tests_native CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(host_unit_tests ${host_portable_tests_native} ${CMAKE_CURRENT_LIST_DIR}/memory_registry.cpp)
set_target_properties(host_unit_tests PROPERTIES CXX_STANDARD 20)
target_include_directories(host_unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(host_unit_tests PRIVATE refcheck_host_core gtest gtest_main pthread)
target_compile_options(host_unit_tests PRIVATE ${warnings})
# docs/places-and-checks.md, whose table of scan places a test compares with the place table.
target_compile_definitions(host_unit_tests PRIVATE REFCHECK_PLACES_DOC="${PROJECT_SOURCE_DIR}/docs/places-and-checks.md")
gtest_discover_tests(host_unit_tests DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS native ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
