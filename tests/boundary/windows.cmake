# The call frame of the framed exports under Wine, in both prefixes, against
# the activation contexts a host may have made current.
refcheck_add_wine_gtest(boundary_wine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine/call_frame_wine_test.cpp
  LIBRARIES refcheck_core)

# refcheck.dll loaded and unloaded 2,000 times, as a host that loads it per
# task does: every load must give back what it took. It loads the DLL as any
# host does and links none of its code.
refcheck_add_wine_gtest(load_unload_wine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine/load_unload_wine_test.cpp)

# No part of the runtime that keeps what a load took is linked into the DLL.
add_test(NAME dll_runtime_parts
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_runtime_parts.sh $<TARGET_FILE:refcheck>.debug)
set_tests_properties(dll_runtime_parts PROPERTIES LABELS windows)
