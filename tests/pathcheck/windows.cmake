# The validator as hosts see it: a program that loads refcheck.dll and calls
# CheckPathReference by ordinal against real files, folders, environment
# variables and App Paths keys it sets up, run in both Wine prefixes.
add_executable(check_path_reference_wine
  ${CMAKE_CURRENT_LIST_DIR}/wine/check_path_reference_wine.cpp)
target_include_directories(check_path_reference_wine PRIVATE
  ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(check_path_reference_wine PRIVATE ${warnings})
target_link_libraries(check_path_reference_wine PRIVATE gtest advapi32)
target_link_options(check_path_reference_wine PRIVATE -static)
add_dependencies(check_path_reference_wine refcheck)
refcheck_add_wine_test(check_path_reference check_path_reference_wine)
