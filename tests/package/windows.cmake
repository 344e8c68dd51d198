# The release as its users get it: the zip that CPack makes (cmake/release.cmake),
# unpacked into a new folder; what it holds; the public header in every C and
# C++ standard; hosts built against it with MinGW-w64 (C, C++ through
# find_package, C through refcheck_DIR with a strict toolchain file) and for
# the MSVC ABI (clang-cl and lld-link with refcheck.lib, through CMake and by
# hand), and the README's example; and the unpacked refcheck.exe and those
# hosts run under Wine in both prefixes.

find_program(REFCHECK_CLANG_CL NAMES clang-cl clang-cl-14 REQUIRED)
find_program(REFCHECK_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)
find_program(REFCHECK_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)

set(package_name refcheck-${PROJECT_VERSION}-win32)
set(package_test_dir ${CMAKE_BINARY_DIR}/package-test)
set(unpacked ${package_test_dir}/unpacked/${package_name})

add_test(NAME package
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_and_unpack.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_COMMAND}
          ${CMAKE_BINARY_DIR} ${package_name} ${package_test_dir}/unpacked)
set_tests_properties(package PROPERTIES LABELS windows FIXTURES_SETUP refcheck_package)

add_test(NAME package_contents
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_contents.sh ${unpacked} ${PROJECT_VERSION})
add_test(NAME package_header
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_header.sh ${unpacked} ${package_test_dir}/header)
add_test(NAME package_hosts
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build_hosts.sh ${unpacked} ${package_test_dir}/hosts ${CMAKE_COMMAND}
          ${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake ${REFCHECK_CLANG_CL} ${REFCHECK_LLD_LINK}
          ${REFCHECK_LLVM_DLLTOOL})
set_tests_properties(package_contents package_header package_hosts PROPERTIES
  LABELS windows FIXTURES_REQUIRED refcheck_package)
set_tests_properties(package_hosts PROPERTIES FIXTURES_SETUP refcheck_package_hosts)

refcheck_add_wine_test(package_run
  bash ${CMAKE_CURRENT_LIST_DIR}/run_package.sh ${unpacked} ${package_test_dir}/hosts ${PROJECT_VERSION})
set_tests_properties(package_run.win32 package_run.win64 PROPERTIES
  FIXTURES_REQUIRED "refcheck_package;refcheck_package_hosts")
