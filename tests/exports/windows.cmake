# The DLL's exports as hosts see them (judge_reference_wine_tests, below, the
# verdict export):
#  - exports_c_host: an independent host in C (wine/c_host_test.c), run under
#    Wine in both prefixes;
#  - export_table, import_table: the DLL's export and import tables, read with
#    objdump, against expected_exports.txt and expected_imports.txt.
add_executable(exports_c_host ${CMAKE_CURRENT_LIST_DIR}/wine/c_host_test.c)
target_include_directories(exports_c_host PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_link_options(exports_c_host PRIVATE -static)
add_dependencies(exports_c_host refcheck)
refcheck_add_wine_test(exports_c_host exports_c_host)

add_test(NAME export_table
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_export_table.sh $<TARGET_FILE:refcheck>)
set_tests_properties(export_table PROPERTIES LABELS windows)

add_test(NAME import_table
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_import_table.sh $<TARGET_FILE:refcheck>)
set_tests_properties(import_table PROPERTIES LABELS windows)

# JudgeReference as hosts see it, in a program of its own: the DLL loaded
# into the test process itself, beside refcheck.exe run on the same texts.
set(exports_test_json_include ${CMAKE_BINARY_DIR}/exports-test-include)
file(MAKE_DIRECTORY ${exports_test_json_include})
file(CREATE_LINK /usr/include/nlohmann ${exports_test_json_include}/nlohmann SYMBOLIC)
refcheck_add_wine_gtest(judge_reference_wine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine/judge_reference_wine_test.cpp
  LIBRARIES refcheck_host_lib)
target_include_directories(judge_reference_wine_tests PRIVATE ${exports_test_json_include})
add_dependencies(judge_reference_wine_tests refcheck_host)
