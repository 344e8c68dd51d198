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
  set(fuzz_flags -fsanitize=fuzzer-no-link)
  target_compile_options(refcheck_core PRIVATE ${fuzz_flags})
  add_executable(fingerprint_fuzzer ${CMAKE_CURRENT_LIST_DIR}/fingerprint_fuzzer.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/memory_file.cpp)
  target_include_directories(fingerprint_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(fingerprint_fuzzer PRIVATE ${warnings} -fsanitize=fuzzer)
  target_link_libraries(fingerprint_fuzzer PRIVATE refcheck_core)
  target_link_options(fingerprint_fuzzer PRIVATE -fsanitize=fuzzer)
endif()
