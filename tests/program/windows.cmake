# Tests of the host program refcheck.exe, run under Wine in both prefixes:
# its parts (text, command line, verdict, registry walk) linked directly, the
# program itself as a user runs it, and a scan of the prefix with planted
# references that must leave registry and files unchanged.

# nlohmann-json is header-only; only its own folder is put on the include
# path, never the build machine's /usr/include.
set(host_test_json_include ${CMAKE_BINARY_DIR}/host-test-include)
file(MAKE_DIRECTORY ${host_test_json_include})
file(CREATE_LINK /usr/include/nlohmann ${host_test_json_include}/nlohmann SYMBOLIC)

add_executable(host_program_tests
  ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cli_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/verdict_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/locate_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scan_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service_path_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/walk_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hostile_registry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/version_test.cpp)
target_include_directories(host_program_tests PRIVATE ${host_test_json_include})
target_link_libraries(host_program_tests PRIVATE refcheck_host_lib gtest gtest_main)
target_link_options(host_program_tests PRIVATE -static)
add_dependencies(host_program_tests refcheck_host refcheck)
refcheck_add_wine_test(host_program host_program_tests)

refcheck_add_wine_test(host_scan bash ${CMAKE_CURRENT_LIST_DIR}/scan_test.sh
  ${CMAKE_BINARY_DIR}/bin ${PROJECT_SOURCE_DIR}/scripts/planted-references.sh)

# A refcheck.dll without the library's exports, for the program's errors.
add_library(host_test_other_library SHARED ${CMAKE_CURRENT_LIST_DIR}/other_library.c
  ${CMAKE_CURRENT_LIST_DIR}/other_library.def)
set_target_properties(host_test_other_library PROPERTIES PREFIX "" OUTPUT_NAME refcheck
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/other-library
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/other-library)
target_link_options(host_test_other_library PRIVATE -static-libgcc)
add_dependencies(host_program_tests host_test_other_library)

add_test(NAME host_imports
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_imports.sh $<TARGET_FILE:refcheck_host>)
set_tests_properties(host_imports PROPERTIES LABELS windows)
