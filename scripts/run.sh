#!/usr/bin/env bash
# The project's main job: builds refcheck.dll and its host program, then runs
# the host in the project's Wine prefixes (a 64-bit one, where the DLL runs
# under WOW64, and a plain 32-bit one). Installs what is missing first.
set -euo pipefail
source "$(dirname "$0")/common.sh"

setup
build_windows
for name in win64 win32; do
  make_prefix "$name"
  log "refcheck in the $name prefix"
  (cd "$windows_dir/bin" && WINEPREFIX=$wine_root/$name wine refcheck.exe "$@")
  WINEPREFIX=$wine_root/$name wineserver -k 2>/dev/null || true
done
