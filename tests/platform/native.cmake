# The offline installation's side of the seam (src/platform/offline/) and
# refcheck-image (image/), against installations the tests make in temporary
# folders with hive files of their own (tests/support/hives/). They link the
# offline platform instead of the test platform, so they are a program of
# their own.
file(GLOB hive_support_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/hives/*.cpp)
list(FILTER hive_support_sources EXCLUDE REGEX "_main\\.cpp$")
add_library(refcheck_hive_support STATIC ${hive_support_sources})
target_include_directories(refcheck_hive_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(refcheck_hive_support PRIVATE ${warnings})
target_link_libraries(refcheck_hive_support PUBLIC refcheck_offline PkgConfig::HIVEX)

file(GLOB offline_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/offline/*_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/image/*_test.cpp)
add_executable(refcheck_offline_tests ${offline_tests})
set_target_properties(refcheck_offline_tests PROPERTIES CXX_STANDARD 20)
target_include_directories(refcheck_offline_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(refcheck_offline_tests PRIVATE refcheck_image_lib refcheck_hive_support
  gtest gmock gtest_main pthread)
target_compile_options(refcheck_offline_tests PRIVATE ${warnings})
gtest_discover_tests(refcheck_offline_tests DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS native ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")

# The offline hive reading on a hive of hundreds of thousands of keys
# against a plain hivex walk (scripts/bench-hives.sh builds and runs it).
add_executable(hive_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/offline/hive_bench.cpp)
set_target_properties(hive_bench PROPERTIES CXX_STANDARD 20)
target_include_directories(hive_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(hive_bench PRIVATE refcheck_image_lib refcheck_hive_support pthread)
target_compile_options(hive_bench PRIVATE ${warnings})

# The hive files of a Wine prefix's registry (tests/support/hives/wine_registry.h).
add_executable(wine-reg-to-hives ${PROJECT_SOURCE_DIR}/tests/support/hives/wine_reg_to_hives_main.cpp)
target_compile_options(wine-reg-to-hives PRIVATE ${warnings})
target_link_libraries(wine-reg-to-hives PRIVATE refcheck_hive_support)

# With REFCHECK_FUZZ=ON (clang only): the libFuzzer target over the hive
# loader and the program that writes its seeds. scripts/fuzz-hives.sh builds
# and runs them.
if(REFCHECK_FUZZ)
  refcheck_add_fuzzer(hive_fuzzer ${CMAKE_CURRENT_LIST_DIR}/offline/hive_fuzzer.cpp)
  target_link_libraries(hive_fuzzer PRIVATE refcheck_offline)
  add_executable(hive_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/offline/hive_fuzz_seeds.cpp)
  target_link_libraries(hive_fuzz_seeds PRIVATE refcheck_hive_support)
endif()
