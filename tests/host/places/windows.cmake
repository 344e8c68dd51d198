# The readers of the host's places under Wine, in both prefixes, on
# shortcuts, task files and class keys that the tests plant and remove, and
# refcheck.exe's scan of every place planted with broken and live entries.
refcheck_add_wine_gtest(places_wine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/wine/classes_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/shortcut_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/task_folder_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/value_formats_wine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wine/scan_places_wine_test.cpp
  LIBRARIES refcheck_host_lib)
# The scan of every place runs refcheck.exe and reads its JSON.
target_include_directories(places_wine_tests PRIVATE ${host_test_json_include})
add_dependencies(places_wine_tests refcheck_host)
