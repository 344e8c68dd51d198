# Windows build: refcheck.dll, the host program and the test programs, which
# ctest runs under Wine in two prefixes: win32 (plain 32-bit Windows) and
# win64 (the 32-bit DLL under WOW64).

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

set(REFCHECK_WINE_ROOT ${CMAKE_BINARY_DIR}/wine CACHE PATH "Where the test Wine prefixes live")
set(REFCHECK_WINE_PREFIXES win32 win64)

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# The public header as hosts get it: include/refcheck.h with the project's
# version written in. It comes first on every target's include path, so the
# build compiles against the very header the package ships.
include(${CMAKE_CURRENT_LIST_DIR}/public_header.cmake)
include_directories(BEFORE ${REFCHECK_INCLUDE_DIR})

# Everything links libgcc and libstdc++ statically, so refcheck.dll imports
# Windows system DLLs only and the test programs need no MinGW runtime DLLs.
set(static_runtime -static-libgcc -static-libstdc++)
set(windows_libs shlwapi wininet advapi32)

# The shipped binaries say which Windows they need (7, 6.1) in their headers.
set(windows7_image -Wl,--major-os-version,6,--minor-os-version,1,--major-subsystem-version,6,--minor-subsystem-version,1)

add_library(refcheck_verdict STATIC ${verdict_sources})
target_include_directories(refcheck_verdict PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(refcheck_verdict PRIVATE ${warnings} -g)

add_library(refcheck_core STATIC ${core_sources})
target_include_directories(refcheck_core PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
target_compile_options(refcheck_core PRIVATE ${warnings} -g)
target_link_libraries(refcheck_core PUBLIC refcheck_verdict ${windows_libs})

# The version resource of each shipped binary, from the project's version,
# with the copyright line of LICENSE (what Explorer shows as "Copyright").
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE refcheck_copyright REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT refcheck_copyright)
  message(FATAL_ERROR "LICENSE has no line that begins with \"Copyright \"")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
function(refcheck_version_resource target file_name description file_type)
  set(rc_copyright ${refcheck_copyright})
  set(rc_file_name ${file_name})
  set(rc_description ${description})
  set(rc_file_type ${file_type})
  set(rc ${CMAKE_BINARY_DIR}/version/${file_name}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# Splits a shipped binary after linking: the debug information goes to
# <binary>.debug beside it, and the binary keeps no symbols, only a link to
# that file (for gdb and winedbg).
function(refcheck_split_debug_info target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

enable_language(RC)
add_library(refcheck SHARED ${dll_entry_sources} ${PROJECT_SOURCE_DIR}/src/boundary/refcheck.def)
# The linker's own import library is set aside (lib/linker/): for a
# __stdcall export with a plain name it would give hosts the undecorated
# symbol, which their calls do not use. The shipped ones are made by
# release.cmake from the hosts' .def.
set_target_properties(refcheck PROPERTIES PREFIX "" OUTPUT_NAME refcheck
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/linker
  VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
target_compile_options(refcheck PRIVATE ${warnings} -g)
target_link_libraries(refcheck PRIVATE refcheck_core)
target_link_options(refcheck PRIVATE -static ${static_runtime} ${windows7_image})
refcheck_version_resource(refcheck refcheck.dll
  "refcheck library: whether path references found on Windows still exist" VFT_DLL)
refcheck_split_debug_info(refcheck)

# refcheck.dll links the runtime of the compilers' win32 thread model, while
# everything else here uses the posix model (GoogleTest needs its std::mutex).
# With the posix model, libstdc++'s exception support and static-local guards
# bring in winpthreads, and with it SuspendThread, GetThreadContext and
# SetThreadContext: imports that security products flag in a DLL loaded into
# uninstallers, for a library that starts no thread and takes no lock. The
# win32 model's runtime uses plain Windows TLS and semaphores instead.
#
# The two models' headers differ only in their thread support, which the
# library does not use; should it ever call into it (std::mutex, std::thread),
# the link fails on the missing pthread symbols: -no-pthread keeps
# libwinpthread off the link line.
find_program(REFCHECK_WIN32_MODEL_CXX NAMES i686-w64-mingw32-g++-win32 REQUIRED)
execute_process(COMMAND ${REFCHECK_WIN32_MODEL_CXX} -print-libgcc-file-name
  OUTPUT_VARIABLE win32_model_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(win32_model_runtime_dir ${win32_model_libgcc} DIRECTORY)
if(NOT EXISTS ${win32_model_runtime_dir}/libstdc++.a)
  message(FATAL_ERROR "no win32-model libstdc++.a in ${win32_model_runtime_dir}")
endif()
target_link_options(refcheck PRIVATE -L${win32_model_runtime_dir} -no-pthread)

# The DLL's own crtbegin.o marks its exception tables and sets up the DLL's
# own frame lookup, also in a host that has loaded libgcc_s_dw2-1.dll (see
# src/boundary/crtbegin_dll.c); -B makes the driver take it for GCC's.
set(dll_startfiles ${CMAKE_BINARY_DIR}/dll-startfiles)
add_custom_command(OUTPUT ${dll_startfiles}/crtbegin.o
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dll_startfiles}
  COMMAND ${CMAKE_C_COMPILER} -std=gnu11 -O2 -Wall -Wextra -Werror -fno-asynchronous-unwind-tables -fno-exceptions
          -I${PROJECT_SOURCE_DIR}/src -c ${PROJECT_SOURCE_DIR}/src/boundary/crtbegin_dll.c -o ${dll_startfiles}/crtbegin.o
  DEPENDS ${PROJECT_SOURCE_DIR}/src/boundary/crtbegin_dll.c ${PROJECT_SOURCE_DIR}/src/boundary/exception_runtime_dll.h
  COMMENT "refcheck.dll's crtbegin.o"
  VERBATIM)
add_custom_target(refcheck_dll_startfiles DEPENDS ${dll_startfiles}/crtbegin.o)
add_dependencies(refcheck refcheck_dll_startfiles)
set_property(TARGET refcheck APPEND PROPERTY LINK_DEPENDS ${dll_startfiles}/crtbegin.o)
target_link_options(refcheck PRIVATE -B${dll_startfiles}/)

# The DLL imports no data, so it needs no run-time pseudo-relocations (the
# linker now refuses any: data would have to be imported explicitly), and
# dll_main.cpp replaces the C runtime's relocator, the one user of
# VirtualProtect in the image, by an empty one.
target_link_options(refcheck PRIVATE -Wl,--disable-auto-import,--disable-runtime-pseudo-reloc)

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
  ${PROJECT_SOURCE_DIR}/host/windows.cmake
  ${PROJECT_SOURCE_DIR}/host/*/windows.cmake)
foreach(extra IN LISTS windows_extras)
  include(${extra})
endforeach()

# What ships, and the zip that holds it.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
