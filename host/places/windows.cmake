# The readers of the places beyond single registry values: shortcuts and
# their folders, task definitions, class ids, and the value formats of the
# registry places that hold lists or names relative to a folder. A library of
# their own until the place table uses them; the portable files among them
# (all but *_win.cpp) are also built natively, with their unit tests
# (tests/places/native.cmake).
file(GLOB host_places_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(refcheck_host_places STATIC ${host_places_sources})
target_include_directories(refcheck_host_places PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(refcheck_host_places PRIVATE ${warnings})
# The shell's shortcut object and known folders (ole32, shell32, uuid).
target_link_libraries(refcheck_host_places PUBLIC refcheck_host_lib ole32 shell32 uuid)
