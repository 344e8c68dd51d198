# The call frame of the framed exports under Wine, in both prefixes, against
# the activation contexts a host may have made current.
refcheck_add_wine_gtest(boundary_wine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine/call_frame_wine_test.cpp
  LIBRARIES refcheck_core)
