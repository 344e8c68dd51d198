# With REFCHECK_FUZZ=ON (clang only): the libFuzzer target over the validator,
# against the test platform's machine of tests/support/reference_machine.h.
# scripts/fuzz-validator.sh builds and runs it.
if(REFCHECK_FUZZ)
  refcheck_add_fuzzer(validator_fuzzer ${CMAKE_CURRENT_LIST_DIR}/validator_fuzzer.cpp
    SUPPORT ${PROJECT_SOURCE_DIR}/tests/support/test_platform.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/reference_machine.cpp)
endif()

# The validator's answers for a differential run (scripts/diff-validator.sh
# builds it again against an earlier commit of the library).
add_executable(validator_answers ${CMAKE_CURRENT_LIST_DIR}/validator_answers.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/test_platform.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/reference_machine.cpp)
set_target_properties(validator_answers PROPERTIES CXX_STANDARD 20)
target_include_directories(validator_answers PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(validator_answers PRIVATE refcheck_core pthread)
target_compile_options(validator_answers PRIVATE ${warnings})
