#!/usr/bin/env bash
# Runs every test: the native unit tests under the sanitizers (the library
# against the test platform, the offline platform and refcheck-image against
# images of their own), refcheck-image's release build once, then the
# Windows build's tests under Wine in both prefixes (32-bit Windows, and
# WOW64 in a 64-bit prefix), among them refcheck-image on an image of each
# prefix against refcheck.exe in it. Installs what is missing first.
set -euo pipefail
source "$(dirname "$0")/common.sh"

setup

build_native
log "native tests"
ctest --test-dir "$native_dir" -j "$jobs" --output-on-failure

build_image
log "refcheck-image as built for users"
bash "$repo/tests/image/smoke_test.sh" "$image_dir"

build_windows
start_wineservers
log "Windows tests under Wine (win32 and win64 prefixes)"
ctest --test-dir "$windows_dir" -j "$jobs" --output-on-failure
