# The system probes under Wine, in both prefixes: directly and through
# refcheck.dll's exports.
refcheck_add_wine_gtest(probes_wine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine/probes_wine_test.cpp
  LIBRARIES refcheck_core)
