#!/usr/bin/env bash
# The project's main job: builds refcheck.dll and its host program refcheck.exe,
# then scans the registry of the project's Wine prefixes (a 64-bit one, where
# the 32-bit DLL runs under WOW64, and a plain 32-bit one) for references to
# missing files. Installs what is missing first.
#
# Before each scan a few clearly named references are planted in the prefix
# (scripts/planted-references.sh): eight that are broken and must be reported
# (nine under WOW64, where one is missing only for the 64-bit program that
# reads it), others that exist and must not be, and a shortcut that is not
# judged. They are removed again afterwards. Only the DLL and the program are built, not
# the tests.
#
#   bash scripts/run.sh             plant, scan, remove, in both prefixes
#   bash scripts/run.sh ARGS...     run refcheck.exe ARGS in both prefixes
set -euo pipefail
source "$(dirname "$0")/common.sh"

setup
build_windows_programs
# Started once with their output on /dev/null, so Wine's start-up messages
# stay out of the scan's output; stopped when the script ends.
start_wineservers
status=0
for name in win64 win32; do
  export WINEPREFIX=$wine_root/$name
  if [ $# -gt 0 ]; then
    log "refcheck $* in the $name prefix"
    (cd "$windows_dir/bin" && wine refcheck.exe "$@" </dev/null) || status=$?
  else
    broken=8
    [ "$name" = win64 ] && broken=9
    log "planting references in the $name prefix: $broken broken, the others present or not judged"
    bash "$repo/scripts/planted-references.sh" plant
    log "refcheck scan in the $name prefix"
    # Exit status 1 only says that something is missing, which is expected here.
    (cd "$windows_dir/bin" && wine refcheck.exe scan </dev/null) || { rc=$?; [ $rc -eq 1 ] || status=$rc; }
    bash "$repo/scripts/planted-references.sh" remove
  fi
done
exit $status
