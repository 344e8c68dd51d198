# Windows side of the fingerprints: the dump program that the comparison with
# the native build runs under Wine, and the tests of the Windows file layer.

add_executable(fingerprint_dump_win ${CMAKE_CURRENT_LIST_DIR}/fingerprint_dump_win.c)
target_include_directories(fingerprint_dump_win PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_link_options(fingerprint_dump_win PRIVATE -static)
add_dependencies(fingerprint_dump_win refcheck)
refcheck_add_wine_test(fingerprint_compare
  bash ${CMAKE_CURRENT_LIST_DIR}/compare_fingerprints.sh $<TARGET_FILE:fingerprint_dump_win>)

add_executable(fingerprint_wine_tests ${CMAKE_CURRENT_LIST_DIR}/fingerprint_files_win.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/image_builder.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/image_catalog.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/memory_file.cpp)
target_include_directories(fingerprint_wine_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(fingerprint_wine_tests PRIVATE refcheck_core gtest gtest_main)
target_compile_options(fingerprint_wine_tests PRIVATE ${warnings})
target_link_options(fingerprint_wine_tests PRIVATE -static)
add_dependencies(fingerprint_wine_tests refcheck)
refcheck_add_wine_test(fingerprint_wine_tests fingerprint_wine_tests)
