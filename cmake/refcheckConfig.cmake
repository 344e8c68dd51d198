# Package configuration of refcheck, for a 32-bit x86 Windows host project:
#
#   find_package(refcheck 1.0 REQUIRED)     (CMAKE_PREFIX_PATH or refcheck_DIR
#                                            naming the unpacked folder)
#   target_link_libraries(app PRIVATE refcheck::refcheck)
#
# refcheck::refcheck is refcheck.dll with its import library and the folder
# of refcheck.h. Its IMPORTED_LOCATION is the DLL, for copying it beside the
# host program:
#
#   add_custom_command(TARGET app POST_BUILD COMMAND ${CMAKE_COMMAND} -E copy_if_different
#                      $<TARGET_FILE:refcheck::refcheck> $<TARGET_FILE_DIR:app>)

if(NOT WIN32)
  set(refcheck_FOUND FALSE)
  set(refcheck_NOT_FOUND_MESSAGE "refcheck is a 32-bit Windows DLL; this project does not build for Windows")
  return()
endif()

get_filename_component(_refcheck_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET refcheck::refcheck)
  add_library(refcheck::refcheck SHARED IMPORTED)
  set_target_properties(refcheck::refcheck PROPERTIES
    IMPORTED_LOCATION "${_refcheck_prefix}/bin/refcheck.dll"
    IMPORTED_IMPLIB "${_refcheck_prefix}/lib/librefcheck.dll.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_refcheck_prefix}/include")
  # MSVC-ABI compilers (MSVC, clang-cl) link the import library made for them.
  if(MSVC)
    set_target_properties(refcheck::refcheck PROPERTIES IMPORTED_IMPLIB "${_refcheck_prefix}/lib/refcheck.lib")
  endif()
endif()
unset(_refcheck_prefix)
