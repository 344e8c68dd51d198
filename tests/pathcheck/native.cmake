# With REFCHECK_FUZZ=ON (clang only): the libFuzzer target over the validator,
# against the test platform's machine of tests/support/reference_machine.h.
# scripts/fuzz-validator.sh builds and runs it.
if(REFCHECK_FUZZ)
  refcheck_add_fuzzer(validator_fuzzer ${CMAKE_CURRENT_LIST_DIR}/validator_fuzzer.cpp
    SUPPORT ${PROJECT_SOURCE_DIR}/tests/support/test_platform.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/reference_machine.cpp)
endif()
