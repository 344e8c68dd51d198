# The independent C host and the checks of the export and import tables.
add_executable(host_test ${CMAKE_CURRENT_LIST_DIR}/host_test.c)
target_include_directories(host_test PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_link_options(host_test PRIVATE -static)
add_dependencies(host_test refcheck)
refcheck_add_wine_test(host_test host_test)

add_test(NAME export_table
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_export_table.sh $<TARGET_FILE:refcheck>)
set_tests_properties(export_table PROPERTIES LABELS windows)

add_test(NAME import_table
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_import_table.sh $<TARGET_FILE:refcheck>)
set_tests_properties(import_table PROPERTIES LABELS windows)
