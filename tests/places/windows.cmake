# The readers of the host's new places under Wine, in both prefixes, on
# shortcuts, task files and class keys that the tests plant and remove.
refcheck_add_wine_gtest(places_wine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/wine/classes_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/shortcut_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/task_folder_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/value_formats_wine_test.cpp
  LIBRARIES refcheck_host_lib)
