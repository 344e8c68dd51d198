#!/usr/bin/env bash
# Plants (or removes) a few clearly named references in the Wine prefix named
# by WINEPREFIX, so that a scan has something to find and something to pass
# over:
#   - a Run entry of the current user to a deleted program, quoted and with an
#     argument (the library alone passes that form unexamined);
#   - an App Paths key whose default value names a missing file;
#   - an Uninstall entry whose DisplayIcon lies under Program Files (x86) (in
#     a 32-bit prefix: Program Files) and exists: it must not be reported.
# Under WOW64 the App Paths and Uninstall keys go into the 32-bit view, where
# a 32-bit installer writes them; the Run entry into HKCU.
#
#   planted-references.sh plant    create them (again)
#   planted-references.sh remove   delete them and the planted file
#   planted-references.sh expect   print the findings a scan must report,
#                                  one "key,value_name" a line
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix}"
export WINEDEBUG=-all

cv='Software\Microsoft\Windows\CurrentVersion'
run_key="HKCU\\$cv\\Run"
run_name='RefcheckPlanted deleted program'
run_text='"C:\RefcheckPlanted\deleted program\deleted.exe" /background'
app_key="HKLM\\$cv\\App Paths\\refcheck-planted-missing.exe"
app_text='C:\RefcheckPlanted\missing.exe'
uninstall_key="HKLM\\$cv\\Uninstall\\RefcheckPlantedPresent"

if [ -d "$WINEPREFIX/drive_c/Program Files (x86)" ]; then
  view=(/reg:32)
  present_dir='Program Files (x86)'
else
  view=()
  present_dir='Program Files'
fi
present_unix="$WINEPREFIX/drive_c/$present_dir/RefcheckPlanted"
present_text="C:\\$present_dir\\RefcheckPlanted\\present.exe,0"

reg() { wine reg "$@" </dev/null >/dev/null 2>&1; }

case ${1:-} in
  plant)
    mkdir -p "$present_unix"
    # Any real executable will do as the program whose icon is shown.
    cp "$WINEPREFIX/drive_c/windows/system32/notepad.exe" "$present_unix/present.exe"
    reg add "$run_key" /v "$run_name" /d "$run_text" /f
    reg add "$app_key" /ve /d "$app_text" /f "${view[@]}"
    reg add "$uninstall_key" /v DisplayName /d 'Refcheck planted program (present)' /f "${view[@]}"
    reg add "$uninstall_key" /v DisplayIcon /d "$present_text" /f "${view[@]}"
    ;;
  remove)
    reg delete "$run_key" /v "$run_name" /f || true
    reg delete "$app_key" /f "${view[@]}" || true
    reg delete "$uninstall_key" /f "${view[@]}" || true
    rm -rf "$present_unix"
    ;;
  expect)
    echo "$run_key,$run_name"
    echo "$app_key,"
    ;;
  *)
    echo "usage: $0 plant|remove|expect" >&2
    exit 2
    ;;
esac
