# The release: refcheck-<version>-win32.zip, made by CPack from the install
# rules below (bash scripts/release.sh, or `cmake --build build/windows
# --target package`). It holds
#   bin/        refcheck.exe and refcheck.dll, without debug information
#   bin/.debug/ their debug information (refcheck.dll.debug, refcheck.exe.debug),
#               where gdb looks for the file a binary's .gnu_debuglink names
#   include/    refcheck.h
#   lib/        librefcheck.dll.a (MinGW-w64), refcheck.lib (MSVC ABI), refcheck.def
#   lib/cmake/refcheck/  the package configuration: find_package(refcheck)
#   README.md (docs/release-README.md: using the library and the program),
#   LICENSE, CHANGELOG.md, SHA256SUMS (of every other file)
# and beside it refcheck-<version>-win32.zip.sha256.

# refcheck.exe as it ships: a version resource, its debug information apart,
# a Windows 7 image, like refcheck.dll (cmake/windows.cmake).
target_compile_options(refcheck_host_lib PRIVATE -g)
target_compile_options(refcheck_host PRIVATE -g)
target_link_options(refcheck_host PRIVATE ${windows7_image})
refcheck_version_resource(refcheck_host refcheck.exe
  "refcheck: finds registry entries that refer to missing files" VFT_APP)
refcheck_split_debug_info(refcheck_host)

# The hosts' .def, lib/refcheck.def: the DLL's own, with each export that is
# named apart from its symbol ("JudgeReference = JudgeReference@20") written
# as the symbol hosts call ("JudgeReference@20"). Import libraries made from
# it with --kill-at (-k) import the plain name and give hosts the decorated
# __stdcall symbol their declarations use.
set(dll_def ${PROJECT_SOURCE_DIR}/src/boundary/refcheck.def)
set(refcheck_def ${CMAKE_BINARY_DIR}/lib/refcheck.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dll_def})
file(READ ${dll_def} dll_def_text)
string(REGEX REPLACE "([A-Za-z_][A-Za-z0-9_]*) = ([A-Za-z_][A-Za-z0-9_]*@[0-9]+) @" "\\2 @" hosts_def_text "${dll_def_text}")
file(WRITE ${refcheck_def} "${hosts_def_text}")

# Both import libraries come from it: librefcheck.dll.a for MinGW-w64 hosts,
# refcheck.lib for MSVC-ABI hosts (MSVC, clang-cl). The MinGW one does not do
# for the latter: its objects lack the safe-exception-handler marking that
# link and lld-link require of 32-bit objects unless told /safeseh:no.
find_program(REFCHECK_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
find_program(REFCHECK_MINGW_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
set(msvc_import_library ${CMAKE_BINARY_DIR}/lib/refcheck.lib)
set(mingw_import_library ${CMAKE_BINARY_DIR}/lib/librefcheck.dll.a)
add_custom_command(OUTPUT ${msvc_import_library}
  COMMAND ${REFCHECK_LLVM_DLLTOOL} -m i386 -k -D refcheck.dll -d ${refcheck_def} -l ${msvc_import_library}
  DEPENDS ${refcheck_def}
  COMMENT "MSVC-ABI import library lib/refcheck.lib"
  VERBATIM)
add_custom_command(OUTPUT ${mingw_import_library}
  COMMAND ${REFCHECK_MINGW_DLLTOOL} -k -D refcheck.dll -d ${refcheck_def} -l ${mingw_import_library}
  DEPENDS ${refcheck_def}
  COMMENT "MinGW-w64 import library lib/librefcheck.dll.a"
  VERBATIM)
add_custom_target(refcheck_import_libraries ALL DEPENDS ${msvc_import_library} ${mingw_import_library})

# The package configuration; the version file also turns away 64-bit
# projects, which could not load the DLL.
include(CMakePackageConfigHelpers)
set(package_config_dir ${CMAKE_BINARY_DIR}/package-config)
write_basic_package_version_file(${package_config_dir}/refcheckConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)

install(TARGETS refcheck refcheck_host RUNTIME DESTINATION bin)
# gdb looks for a debug link's file beside the binary and in a .debug folder
# there: in bin/.debug it is found without copying, and bin/ holds only what
# a host ships.
install(FILES $<TARGET_FILE:refcheck>.debug $<TARGET_FILE:refcheck_host>.debug DESTINATION bin/.debug)
install(FILES ${REFCHECK_INCLUDE_DIR}/refcheck.h DESTINATION include)
install(FILES ${msvc_import_library} ${mingw_import_library} ${refcheck_def} DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/refcheckConfig.cmake ${package_config_dir}/refcheckConfigVersion.cmake
  DESTINATION lib/cmake/refcheck)
# The zip's README is for those who use the library and the program, with
# the version written in; the repository's README.md is for those who
# develop them.
configure_file(${PROJECT_SOURCE_DIR}/docs/release-README.md ${CMAKE_BINARY_DIR}/release/README.md @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/release/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
# Last: the checksums of everything installed above.
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/write_sha256sums.cmake)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME refcheck)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME refcheck-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The zip unpacks into one folder named like it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
