#!/usr/bin/env bash
# Makes the release zip with CPack and unpacks it into a new, empty folder, as
# a user would. The checksum file beside the zip must match it, and the zip
# must hold one folder, named like the zip.
#
#   make_and_unpack.sh CPACK CMAKE BUILD_DIR PACKAGE_NAME INTO
set -euo pipefail
cpack=$1 cmake=$2 build=$3 name=$4 into=$5

(cd "$build" && "$cpack" --config CPackConfig.cmake >/dev/null)
zip=$build/package/$name.zip
(cd "$build/package" && sha256sum --quiet -c "$name.zip.sha256")

rm -rf "$into"
mkdir -p "$into"
(cd "$into" && "$cmake" -E tar xf "$zip")
top=$(ls -A "$into")
if [ "$top" != "$name" ]; then
  echo "the zip holds '$top' at its top, not one folder $name"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
