# The portable part of the host program (host/*.cpp, and the readers of the
# places in host/places/ but their *_win.cpp) in the native build, under the
# sanitizers, for its unit tests (tests/host/native.cmake,
# tests/host/places/native.cmake). Nothing here includes <windows.h> or the public
# header: the registry, the files of the places, the file lookups, the library
# and the output reach it through interfaces of its own.
file(GLOB host_core_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/places/*.cpp)
list(FILTER host_core_sources EXCLUDE REGEX "_win\\.cpp$")
add_library(refcheck_host_core STATIC ${host_core_sources})
target_include_directories(refcheck_host_core PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/places)
target_compile_options(refcheck_host_core PRIVATE ${warnings})
target_link_libraries(refcheck_host_core PUBLIC refcheck_verdict)
