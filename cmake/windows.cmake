# Windows build: refcheck.dll, the host program and the test programs, which
# ctest runs under Wine in two prefixes: win32 (plain 32-bit Windows) and
# win64 (the 32-bit DLL under WOW64).

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

set(REFCHECK_WINE_ROOT ${CMAKE_BINARY_DIR}/wine CACHE PATH "Where the test Wine prefixes live")
set(REFCHECK_WINE_PREFIXES win32 win64)

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# Everything links libgcc and libstdc++ statically, so refcheck.dll imports
# Windows system DLLs only and the test programs need no MinGW runtime DLLs.
set(static_runtime -static-libgcc -static-libstdc++)
set(windows_libs shlwapi wininet advapi32)

add_library(refcheck_core STATIC ${core_sources})
target_include_directories(refcheck_core PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
target_compile_options(refcheck_core PRIVATE ${warnings})
target_link_libraries(refcheck_core PUBLIC ${windows_libs})

add_library(refcheck SHARED ${dll_entry_sources} ${PROJECT_SOURCE_DIR}/src/boundary/refcheck.def)
set_target_properties(refcheck PROPERTIES PREFIX "" OUTPUT_NAME refcheck)
target_compile_options(refcheck PRIVATE ${warnings})
target_link_libraries(refcheck PRIVATE refcheck_core)
target_link_options(refcheck PRIVATE -static ${static_runtime})

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Registers one ctest test per Wine prefix, <name>.win32 and <name>.win64.
# Pass a target name as the command so ctest runs it through the Wine
# emulator. The platform is real Windows as Wine implements it;
# scripts/common.sh (start_wineservers) keeps a wineserver alive per prefix
# while ctest runs.
function(refcheck_add_wine_test name)
  foreach(prefix IN LISTS REFCHECK_WINE_PREFIXES)
    add_test(NAME ${name}.${prefix} COMMAND ${ARGN})
    set_tests_properties(${name}.${prefix} PROPERTIES
      LABELS "wine;${prefix}"
      RESOURCE_LOCK wine-registry-${prefix}
      ENVIRONMENT "WINEPREFIX=${REFCHECK_WINE_ROOT}/${prefix};WINEDEBUG=-all;REFCHECK_PREFIX=${prefix}"
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  endforeach()
endfunction()

# A cross-built GoogleTest program run under Wine in both prefixes:
#
#   refcheck_add_wine_gtest(NAME SOURCES file... [LIBRARIES lib...] [OWN_MAIN])
#
# Its sources see tests/ and include/, and src/ when refcheck_core is among
# the libraries (tests of the portable code against the real platform); tests
# of the exports load refcheck.dll, which is built first and lies beside them
# in bin/. Linked statically, so Wine needs no MinGW runtime DLLs. OWN_MAIN:
# the program has its own main() (a global test environment), so gtest_main
# is left out. The ctest tests are NAME.win32 and NAME.win64.
function(refcheck_add_wine_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  # Option values are built by field name (designated initializers), as in
  # the native tests.
  set_target_properties(${name} PROPERTIES CXX_STANDARD 20)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(${name} PRIVATE ${warnings})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} gtest)
  if(NOT arg_OWN_MAIN)
    target_link_libraries(${name} PRIVATE gtest_main)
  endif()
  target_link_options(${name} PRIVATE -static)
  add_dependencies(${name} refcheck)
  refcheck_add_wine_test(${name} ${name})
endfunction()

# The Windows targets of each subsystem's tests (its Wine tests in
# tests/<subsystem>/wine/, the C host test, benchmarks) and of the host
# program live beside their sources.
file(GLOB windows_extras CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/tests/*/windows.cmake
  ${PROJECT_SOURCE_DIR}/host/windows.cmake)
foreach(extra IN LISTS windows_extras)
  include(${extra})
endforeach()
