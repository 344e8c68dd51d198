# Writes the public header as hosts get it: include/refcheck.h with the
# project's version in place of its placeholders, in REFCHECK_INCLUDE_DIR.
# (Not configure_file: the header's decorated names, "?TestDataFunc@@YAX...@Z",
# hold @...@ sequences that it would take for variables.)
set(REFCHECK_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)

if(PROJECT_VERSION_MINOR GREATER 99 OR PROJECT_VERSION_PATCH GREATER 99)
  # REFCHECK_VERSION is MAJOR * 10000 + MINOR * 100 + PATCH.
  message(FATAL_ERROR "the minor and patch versions must stay below 100: ${PROJECT_VERSION}")
endif()

set(header_source ${PROJECT_SOURCE_DIR}/include/refcheck.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header_source})
file(READ ${header_source} header_text)
foreach(pair MAJOR=${PROJECT_VERSION_MAJOR} MINOR=${PROJECT_VERSION_MINOR}
             PATCH=${PROJECT_VERSION_PATCH} STRING=${PROJECT_VERSION})
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 field)
  list(GET pair 1 value)
  set(placeholder "@REFCHECK_VERSION_${field}@")
  string(FIND "${header_text}" "${placeholder}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${header_source} lacks the placeholder ${placeholder}")
  endif()
  string(REPLACE "${placeholder}" "${value}" header_text "${header_text}")
endforeach()
# Through a scratch file so that the header is rewritten, and its includers
# rebuilt, only when its text changes.
file(WRITE ${CMAKE_BINARY_DIR}/CMakeFiles/refcheck.h.new "${header_text}")
configure_file(${CMAKE_BINARY_DIR}/CMakeFiles/refcheck.h.new ${REFCHECK_INCLUDE_DIR}/refcheck.h COPYONLY)
