# refcheck.exe, the host program. It reaches refcheck.dll only through
# LoadLibraryW and the public header, never by linking the library's code.
# host/*.cpp is the portable part, host/windows/*.cpp its Windows side;
# host/places/ holds the readers of the places beyond single registry values
# (its *_win.cpp ask the shell and the file system).
file(GLOB host_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/windows/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/places/*.cpp)
list(REMOVE_ITEM host_sources ${CMAKE_CURRENT_LIST_DIR}/windows/main.cpp)

# Everything but wmain, so the host's tests can link the same code.
add_library(refcheck_host_lib STATIC ${host_sources})
target_include_directories(refcheck_host_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/windows
  ${CMAKE_CURRENT_LIST_DIR}/places ${PROJECT_SOURCE_DIR}/include)
target_compile_options(refcheck_host_lib PRIVATE ${warnings})
# The shell's shortcut object and known folders (ole32, shell32, uuid).
target_link_libraries(refcheck_host_lib PUBLIC refcheck_verdict ole32 shell32 uuid)

enable_language(RC)
add_executable(refcheck_host ${CMAKE_CURRENT_LIST_DIR}/windows/main.cpp ${CMAKE_CURRENT_LIST_DIR}/windows/refcheck.rc)
set_target_properties(refcheck_host PROPERTIES OUTPUT_NAME refcheck)
target_compile_options(refcheck_host PRIVATE ${warnings} -municode)
target_link_libraries(refcheck_host PRIVATE refcheck_host_lib)
# Large-address aware: under WOW64 the process gets 4 GiB of address space
# instead of 2, which is what lets crc map a file of up to about 1.75 GiB in
# one piece (without it, about 600 MB).
target_link_options(refcheck_host PRIVATE -static -municode -Wl,--large-address-aware)
add_dependencies(refcheck_host refcheck)
