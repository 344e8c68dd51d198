# refcheck-image: the host program's commands (refcheck_host_core) against an
# offline installation, through the seam's offline side (refcheck_offline).
# Everything but main() is a library, so the tests run the program in-process.
file(GLOB image_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(REMOVE_ITEM image_sources ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
add_library(refcheck_image_lib STATIC ${image_sources})
target_include_directories(refcheck_image_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(refcheck_image_lib PRIVATE ${warnings})
target_compile_definitions(refcheck_image_lib PRIVATE REFCHECK_IMAGE_VERSION="${PROJECT_VERSION}")
target_link_libraries(refcheck_image_lib PUBLIC refcheck_offline refcheck_host_core)

add_executable(refcheck-image ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_compile_options(refcheck-image PRIVATE ${warnings})
target_link_libraries(refcheck-image PRIVATE refcheck_image_lib)
