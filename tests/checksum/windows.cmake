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

# The CRC-64 tests cross-built and run under Wine: the portable tests of every
# tier in the 32-bit build, and Crc64Update through the loaded DLL.
add_executable(crc64_wine_tests
  ${CMAKE_CURRENT_LIST_DIR}/crc64_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crc64_tier_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wine/crc64_export_test.cpp)
target_include_directories(crc64_wine_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(crc64_wine_tests PRIVATE refcheck_core gtest gtest_main)
target_compile_options(crc64_wine_tests PRIVATE ${warnings})
target_link_options(crc64_wine_tests PRIVATE -static)
add_dependencies(crc64_wine_tests refcheck)
refcheck_add_wine_test(crc64_wine_tests crc64_wine_tests)

# The CRC-64 benchmark of the DLL (scripts/bench-crc.sh runs it under Wine).
add_executable(crc64_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/crc64_bench.cpp)
target_include_directories(crc64_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(crc64_bench PRIVATE refcheck_core)
target_link_options(crc64_bench PRIVATE -static)
add_dependencies(crc64_bench refcheck)
