# Tests of the host program refcheck.exe, run under Wine in both prefixes
# (host_wine_tests): the portable parts' unit tests (tests/host/*_test.cpp),
# the parts that ask Windows (text, registry walk, verdict, input) on real
# files and keys, the program itself as a user runs it (tests/host/wine/);
# and a scan of the prefix with planted references that must leave registry
# and files unchanged (host_scan).

# nlohmann-json is header-only; only its own folder is put on the include
# path, never the build machine's /usr/include.
set(host_test_json_include ${CMAKE_BINARY_DIR}/host-test-include)
file(MAKE_DIRECTORY ${host_test_json_include})
file(CREATE_LINK /usr/include/nlohmann ${host_test_json_include}/nlohmann SYMBOLIC)

file(GLOB host_portable_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
file(GLOB host_wine_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/wine/*_wine_test.cpp)
refcheck_add_wine_gtest(host_wine_tests
  SOURCES ${host_portable_tests} ${CMAKE_CURRENT_LIST_DIR}/memory_registry.cpp ${host_wine_tests}
  LIBRARIES refcheck_host_lib)
target_include_directories(host_wine_tests PRIVATE ${host_test_json_include})
# docs/places-and-checks.md, whose table of scan places a test compares with the place table.
target_compile_definitions(host_wine_tests PRIVATE REFCHECK_PLACES_DOC="${PROJECT_SOURCE_DIR}/docs/places-and-checks.md")
# The program tests run refcheck.exe, and a refcheck.dll without the
# library's exports for its errors.
add_dependencies(host_wine_tests refcheck_host)

refcheck_add_wine_test(host_scan bash ${CMAKE_CURRENT_LIST_DIR}/wine/scan_test.sh
  ${CMAKE_BINARY_DIR}/bin ${PROJECT_SOURCE_DIR}/scripts/planted-references.sh)

# A refcheck.dll without the library's exports, for the program's errors.
add_library(host_test_other_library SHARED ${CMAKE_CURRENT_LIST_DIR}/wine/other_library.c
  ${CMAKE_CURRENT_LIST_DIR}/wine/other_library.def)
set_target_properties(host_test_other_library PROPERTIES PREFIX "" OUTPUT_NAME refcheck
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/other-library
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/other-library)
target_link_options(host_test_other_library PRIVATE -static-libgcc)
add_dependencies(host_wine_tests host_test_other_library)

add_test(NAME host_imports
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_imports.sh $<TARGET_FILE:refcheck_host>)
set_tests_properties(host_imports PROPERTIES LABELS windows)

# The scan against a bare walk of the same keys and values
# (scripts/bench-scan.sh runs it under Wine in both prefixes).
add_executable(scan_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/wine/scan_bench.cpp)
target_link_libraries(scan_bench PRIVATE refcheck_host_lib)
target_compile_options(scan_bench PRIVATE ${warnings})
target_link_options(scan_bench PRIVATE -static)
add_dependencies(scan_bench refcheck)

# The tests of the place readers (host/places/), which use the JSON folder above.
include(${CMAKE_CURRENT_LIST_DIR}/places/windows.cmake)
