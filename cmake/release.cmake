# The release: refcheck-<version>-win32.zip, made by CPack from the install
# rules below (bash scripts/release.sh, or `cmake --build build/windows
# --target package`). It holds
#   bin/        refcheck.exe and refcheck.dll, without debug information
#   debug/      their debug information (refcheck.dll.debug, refcheck.exe.debug)
#   include/    refcheck.h
#   lib/        librefcheck.dll.a (MinGW-w64), refcheck.lib (MSVC ABI), refcheck.def
#   lib/cmake/refcheck/  the package configuration: find_package(refcheck)
#   README.md, SHA256SUMS (of every other file)
# and beside it refcheck-<version>-win32.zip.sha256.

# refcheck.exe as it ships: a version resource, its debug information apart,
# a Windows 7 image, like refcheck.dll (cmake/windows.cmake).
target_compile_options(refcheck_host_lib PRIVATE -g)
target_compile_options(refcheck_host PRIVATE -g)
target_link_options(refcheck_host PRIVATE ${windows7_image})
refcheck_version_resource(refcheck_host refcheck.exe
  "refcheck: finds registry entries that refer to missing files" VFT_APP)
refcheck_split_debug_info(refcheck_host)

# The import library for MSVC-ABI hosts (MSVC, clang-cl), made from the same
# .def as the MinGW one. The MinGW import library does not do for them: its
# objects lack the safe-exception-handler marking that link and lld-link
# require of 32-bit objects unless told /safeseh:no.
set(refcheck_def ${PROJECT_SOURCE_DIR}/src/boundary/refcheck.def)
find_program(REFCHECK_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
set(msvc_import_library ${CMAKE_BINARY_DIR}/lib/refcheck.lib)
add_custom_command(OUTPUT ${msvc_import_library}
  COMMAND ${REFCHECK_LLVM_DLLTOOL} -m i386 -D refcheck.dll -d ${refcheck_def} -l ${msvc_import_library}
  DEPENDS ${refcheck_def}
  COMMENT "MSVC-ABI import library lib/refcheck.lib"
  VERBATIM)
add_custom_target(refcheck_msvc_import_library ALL DEPENDS ${msvc_import_library})

# The package configuration; the version file also turns away 64-bit
# projects, which could not load the DLL.
include(CMakePackageConfigHelpers)
set(package_config_dir ${CMAKE_BINARY_DIR}/package-config)
write_basic_package_version_file(${package_config_dir}/refcheckConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)

install(TARGETS refcheck refcheck_host RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES $<TARGET_FILE:refcheck>.debug $<TARGET_FILE:refcheck_host>.debug DESTINATION debug)
install(FILES ${REFCHECK_INCLUDE_DIR}/refcheck.h DESTINATION include)
install(FILES ${msvc_import_library} ${refcheck_def} DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/refcheckConfig.cmake ${package_config_dir}/refcheckConfigVersion.cmake
  DESTINATION lib/cmake/refcheck)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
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
