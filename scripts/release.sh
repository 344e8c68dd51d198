#!/usr/bin/env bash
# Makes the release: refcheck-<version>-win32.zip and its checksum file
# refcheck-<version>-win32.zip.sha256 in build/windows/package/, from the
# Windows build (the version is the one in CMakeLists.txt's project()).
# Installs what is missing first. scripts/test.sh unpacks the same zip and
# tests what it holds.
#
#   bash scripts/release.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"

setup
build_windows
log "packing the release"
(cd "$windows_dir" && cpack --config CPackConfig.cmake >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_dir/CMakeCache.txt")
zip=$windows_dir/package/refcheck-$version-win32.zip
echo "$zip"
cat "$zip.sha256"
echo
