# The path checks under Wine, in both prefixes:
#  - pathcheck_wine_tests: the portable code against the real platform, on
#    files, folders and registry keys that the tests make and remove;
#  - check_path_reference_wine_tests: the validator as hosts see it, through
#    refcheck.dll loaded at run time and CheckPathReference found by ordinal,
#    on a machine of real files, variables and App Paths keys that its global
#    test environment sets up.
refcheck_add_wine_gtest(pathcheck_wine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/wine/drive_root_search_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/file_kind_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/program_lookup_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/redirected_path_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/registry_strings_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/split_path_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/system_folders_wine_test.cpp
  LIBRARIES refcheck_core)

refcheck_add_wine_gtest(check_path_reference_wine_tests OWN_MAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine/check_path_reference_wine_test.cpp
  LIBRARIES advapi32)

# The validator's benchmark: CheckPathReference of two builds of the DLL
# against a bare PathFileExistsW (scripts/bench-validator.sh runs it).
add_executable(validator_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/validator_bench.cpp)
target_include_directories(validator_bench PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(validator_bench PRIVATE ${warnings})
target_link_libraries(validator_bench PRIVATE shlwapi)
target_link_options(validator_bench PRIVATE -static)
add_dependencies(validator_bench refcheck)
