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

# Registers one ctest test per Wine prefix. Pass a target name as the
# command so ctest runs it through the Wine emulator. The test platform is real Windows
# as Wine implements it; tests/run-wine-tests.sh keeps a wineserver alive per
# prefix while ctest runs.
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

# A cross-built GoogleTest program of the portable code against the real
# platform (files and registry keys the tests create), run in both prefixes.
file(GLOB wine_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/wine/*_test.cpp)
if(wine_tests)
  add_executable(refcheck_wine_tests ${wine_tests})
  target_include_directories(refcheck_wine_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(refcheck_wine_tests PRIVATE refcheck_core gtest gmock gtest_main)
  target_link_options(refcheck_wine_tests PRIVATE -static)
  add_dependencies(refcheck_wine_tests refcheck)
  refcheck_add_wine_test(wine_tests refcheck_wine_tests)
endif()

# Further Windows targets (the C host test, the host program, benchmarks)
# live beside their sources.
file(GLOB windows_extras CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/tests/*/windows.cmake
  ${PROJECT_SOURCE_DIR}/host/windows.cmake)
foreach(extra IN LISTS windows_extras)
  include(${extra})
endforeach()
