# The Windows side of the seam under Wine, in both prefixes: the fault guard
# around IsWow64Process, Windows' name rules (windows_name_rules.h) against
# the system's answers, and how Windows reads names that end in dots and
# blanks (the table the offline side and the tests' platform are held to).
# (The Windows file layer is tested through the fingerprints, in
# tests/checksum/wine/.)
refcheck_add_wine_gtest(platform_wine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine/fault_guard_wine_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/wine/windows_name_rules_wine_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/wine/trailing_dots_wine_test.cpp
  LIBRARIES refcheck_core shlwapi)
