# refcheck-image against refcheck.exe, in both prefixes: an image made of the
# prefix, scanned offline, gives the outputs refcheck.exe gives under Wine
# (tests/image/wine/online_offline_test.sh). refcheck-image is a native
# program: the test takes it from the release build that scripts/test.sh
# makes before this one.
set(REFCHECK_IMAGE_BUILD ${PROJECT_SOURCE_DIR}/build/image CACHE PATH
  "The native build that holds refcheck-image and wine-reg-to-hives")
refcheck_add_wine_test(image_online_offline bash ${CMAKE_CURRENT_LIST_DIR}/wine/online_offline_test.sh
  ${CMAKE_BINARY_DIR}/bin ${REFCHECK_IMAGE_BUILD} ${PROJECT_SOURCE_DIR}/scripts/planted-references.sh)
