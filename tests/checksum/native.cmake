# Native tools of the fingerprints: the fixture writer and the dump tool that the Windows build's
# comparison test runs beside the DLL, the benchmark program, and (with
# REFCHECK_FUZZ=ON, clang only) the libFuzzer target.

add_executable(fingerprint_dump ${CMAKE_CURRENT_LIST_DIR}/fingerprint_dump.cpp)
target_link_libraries(fingerprint_dump PRIVATE refcheck_core)
target_compile_options(fingerprint_dump PRIVATE ${warnings})

add_executable(fingerprint_fixtures ${CMAKE_CURRENT_LIST_DIR}/fingerprint_fixtures.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/image_builder.cpp ${PROJECT_SOURCE_DIR}/tests/support/image_catalog.cpp)
target_include_directories(fingerprint_fixtures PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(fingerprint_fixtures PRIVATE ${warnings})

add_executable(fingerprint_bench ${CMAKE_CURRENT_LIST_DIR}/fingerprint_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/memory_file.cpp)
target_include_directories(fingerprint_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(fingerprint_bench PRIVATE refcheck_core)
target_compile_options(fingerprint_bench PRIVATE ${warnings})

if(REFCHECK_FUZZ)
  refcheck_add_fuzzer(fingerprint_fuzzer ${CMAKE_CURRENT_LIST_DIR}/fingerprint_fuzzer.cpp
    SUPPORT ${PROJECT_SOURCE_DIR}/tests/support/memory_file.cpp)
endif()

# The CRC-64 benchmark (scripts/bench-crc.sh builds it without sanitizers).
find_library(ISAL_LIBRARY isal)
find_path(ISAL_INCLUDE_DIR isa-l/crc64.h)
add_executable(crc64_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/crc64_bench.cpp)
target_include_directories(crc64_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(crc64_bench PRIVATE refcheck_core)
if(ISAL_LIBRARY AND ISAL_INCLUDE_DIR)
  target_compile_definitions(crc64_bench PRIVATE REFCHECK_BENCH_ISAL)
  target_include_directories(crc64_bench PRIVATE ${ISAL_INCLUDE_DIR})
  target_link_libraries(crc64_bench PRIVATE ${ISAL_LIBRARY})
endif()
