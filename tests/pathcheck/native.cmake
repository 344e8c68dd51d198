# With REFCHECK_FUZZ=ON (clang only): the libFuzzer target over the validator,
# against the test platform's machine of tests/support/reference_machine.h.
# scripts/fuzz-validator.sh builds and runs it.
if(REFCHECK_FUZZ)
  target_compile_options(refcheck_core PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(validator_fuzzer ${CMAKE_CURRENT_LIST_DIR}/validator_fuzzer.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/test_platform.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/reference_machine.cpp)
  target_include_directories(validator_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(validator_fuzzer PRIVATE ${warnings} -fsanitize=fuzzer)
  target_link_libraries(validator_fuzzer PRIVATE refcheck_core)
  target_link_options(validator_fuzzer PRIVATE -fsanitize=fuzzer)
endif()
