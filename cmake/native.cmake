# Native build: portable code and its unit tests, under the sanitizers.
option(REFCHECK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
option(REFCHECK_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(REFCHECK_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(refcheck_verdict STATIC ${verdict_sources})
target_include_directories(refcheck_verdict PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(refcheck_verdict PRIVATE ${warnings})

add_library(refcheck_core STATIC ${core_sources})
target_include_directories(refcheck_core PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
target_compile_options(refcheck_core PRIVATE ${warnings})
target_link_libraries(refcheck_core PUBLIC refcheck_verdict)

# The seam answered by an offline installation (src/platform/platform_offline.h),
# with hivex for the hive files: linked, instead of the test platform, into
# the programs that read an image (image/) and their tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HIVEX REQUIRED IMPORTED_TARGET hivex)
add_library(refcheck_offline STATIC ${offline_sources})
target_include_directories(refcheck_offline PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(refcheck_offline PRIVATE ${warnings})
target_link_libraries(refcheck_offline PUBLIC refcheck_core PkgConfig::HIVEX)
if(REFCHECK_FUZZ)
  target_compile_options(refcheck_offline PRIVATE -fsanitize=fuzzer-no-link)
endif()

include(${PROJECT_SOURCE_DIR}/image/native.cmake)

# Test support (the in-memory test platform and fixture helpers).
file(GLOB support_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)

# Every tests/<subsystem>/*_test.cpp is a native unit test (the Wine tests of
# a subsystem lie in tests/<subsystem>/wine/).
# All of them go into one program, so ctest runs one process per suite file
# but the build links once.
file(GLOB native_tests CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/tests/base/*_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/boundary/*_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/*_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/probes/*_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/checksum/*_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/pathcheck/*_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/verdict/*_test.cpp)
add_executable(refcheck_unit_tests ${native_tests} ${support_sources})
# The tests build option values by field name (designated initializers), which
# is C++20; the library itself stays C++17.
set_target_properties(refcheck_unit_tests PROPERTIES CXX_STANDARD 20)
target_include_directories(refcheck_unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(refcheck_unit_tests PRIVATE refcheck_core gtest gmock gtest_main pthread)
# The docs whose tables of verdict words and checks a test compares with the code.
target_compile_definitions(refcheck_unit_tests PRIVATE REFCHECK_PLACES_DOC="${PROJECT_SOURCE_DIR}/docs/places-and-checks.md")
target_compile_options(refcheck_unit_tests PRIVATE ${warnings})
include(GoogleTest)
gtest_discover_tests(refcheck_unit_tests DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS native ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")

# libFuzzer targets (REFCHECK_FUZZ=ON, clang only): the library is built with
# coverage instrumentation once, and each target links the fuzzer's driver.
#
#   refcheck_add_fuzzer(NAME harness.cpp [SUPPORT stand-in.cpp...])
#
# The SUPPORT sources (the test platform, an in-memory file) stand in for the
# operating system under the library and get no coverage instrumentation:
# instrumented, every loop and comparison in them counted as new behaviour, so
# the fuzzer kept ever longer inputs that only walked the stand-in's path
# parsing further, and spent most of each run tracing its comparisons.
if(REFCHECK_FUZZ)
  target_compile_options(refcheck_core PRIVATE -fsanitize=fuzzer-no-link)
  target_compile_options(refcheck_verdict PRIVATE -fsanitize=fuzzer-no-link)
endif()
function(refcheck_add_fuzzer name harness)
  cmake_parse_arguments(PARSE_ARGV 2 fuzz "" "" "SUPPORT")
  add_executable(${name} ${harness})
  set_target_properties(${name} PROPERTIES CXX_STANDARD 20)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${warnings} -fsanitize=fuzzer)
  if(fuzz_SUPPORT)
    add_library(${name}_support OBJECT ${fuzz_SUPPORT})
    target_include_directories(${name}_support PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name}_support PRIVATE refcheck_core)
    target_compile_options(${name}_support PRIVATE ${warnings})
    set_target_properties(${name}_support PROPERTIES CXX_STANDARD 20)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${name}_support>)
  endif()
  target_link_libraries(${name} PRIVATE refcheck_core)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# The host program's portable part, for its unit tests.
include(${PROJECT_SOURCE_DIR}/host/native.cmake)

# Extra native targets (fuzzers, benchmarks, the host's unit tests) live
# beside their tests.
file(GLOB native_extras CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*/native.cmake
  ${PROJECT_SOURCE_DIR}/tests/host/places/native.cmake)
foreach(extra IN LISTS native_extras)
  include(${extra})
endforeach()
