# The checksums under Wine, in both prefixes:
#  - fingerprint_compare: both fingerprints of the same files from the native
#    build and from refcheck.dll (the dump program below) must agree;
#  - fingerprint_wine_tests: the fingerprints on real files through the
#    Windows file layer and through the DLL's exports;
#  - crc64_wine_tests: the portable tests of every CRC tier in the 32-bit
#    build, and Crc64Update through the loaded DLL.

add_executable(fingerprint_dump_win ${CMAKE_CURRENT_LIST_DIR}/wine/fingerprint_dump_win.c)
target_include_directories(fingerprint_dump_win PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_link_options(fingerprint_dump_win PRIVATE -static)
add_dependencies(fingerprint_dump_win refcheck)
refcheck_add_wine_test(fingerprint_compare
  bash ${CMAKE_CURRENT_LIST_DIR}/wine/compare_fingerprints.sh $<TARGET_FILE:fingerprint_dump_win>)

refcheck_add_wine_gtest(fingerprint_wine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/wine/fingerprint_files_wine_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/image_builder.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/image_catalog.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/memory_file.cpp
  LIBRARIES refcheck_core)

refcheck_add_wine_gtest(crc64_wine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/crc64_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crc64_tier_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/crc64_export_wine_test.cpp
  LIBRARIES refcheck_core)

# The CRC-64 benchmark of the DLL (scripts/bench-crc.sh runs it under Wine).
add_executable(crc64_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/crc64_bench.cpp)
target_include_directories(crc64_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(crc64_bench PRIVATE refcheck_core)
target_link_options(crc64_bench PRIVATE -static)
add_dependencies(crc64_bench refcheck)
