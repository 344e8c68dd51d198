# Install step: writes SHA256SUMS at the top of the installed tree, one
# "<sha256>  <path>" line for every file this installation wrote (so that
# `sha256sum -c SHA256SUMS` checks them), paths relative to the top with "/".
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(lines "")
set(files ${CMAKE_INSTALL_MANIFEST_FILES})
list(SORT files)
foreach(file IN LISTS files)
  file(RELATIVE_PATH name "${root}" "${file}")
  if(name STREQUAL "SHA256SUMS")
    continue()
  endif()
  file(SHA256 "${file}" hash)
  string(APPEND lines "${hash}  ${name}\n")
endforeach()
file(WRITE "${root}/SHA256SUMS" "${lines}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/SHA256SUMS")
message(STATUS "Installing: ${root}/SHA256SUMS")
