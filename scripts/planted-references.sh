#!/usr/bin/env bash
# Plants (or removes) a few clearly named references in the Wine prefix named
# by WINEPREFIX, so that a scan has something to find and something to pass
# over:
#   - a Run entry of the current user to a deleted program, quoted and with an
#     argument (the library alone passes that form unexamined);
#   - an App Paths key whose default value names a missing file;
#   - an Uninstall entry whose DisplayIcon lies under Program Files (x86) (in
#     a 32-bit prefix: Program Files) and exists: it must not be reported;
#   - a shortcut in the all-users Startup folder to a deleted program, written
#     byte by byte in the shell link format (a header and a LinkInfo with the
#     local path: no tool of the prefix makes shortcuts from a script);
#   - a scheduled task in the native Tasks folder whose program is deleted,
#     and another file in that Startup folder, which exists and is not
#     reported, beside a shortcut there to the program that exists;
#   - in the current user's Start Menu, below Programs, a Unicode shortcut
#     with its strings (name, working folder, arguments, icon) to a deleted
#     program, and one whose only target is an environment-variable block
#     (Wine's shell reads no such block: a shortcut without a target).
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

startup_windows='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\StartUp'
startup_unix="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/StartUp"
shortcut_name='refcheck-planted-deleted.lnk'
shortcut_target='C:\RefcheckPlanted\deleted shortcut\deleted.exe'
startup_file='refcheck-planted-present.txt'
# The Task Scheduler's folder is the native system32's: what a 32-bit
# process reaches under WOW64 through Sysnative.
# Wine names it in lower case; the file system below the prefix tells case.
tasks_unix=$(find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -type d -iname tasks | head -n 1)
[ -n "$tasks_unix" ] || tasks_unix="$WINEPREFIX/drive_c/windows/system32/tasks"
if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
  tasks_windows='C:\windows\Sysnative\Tasks'
else
  tasks_windows='C:\windows\system32\Tasks'
fi
task_name='RefcheckPlanted'
menu_user=$(whoami)
menu_windows="C:\\users\\$menu_user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\RefcheckPlanted"
menu_unix="$WINEPREFIX/drive_c/users/$menu_user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/RefcheckPlanted"
menu_shortcut='refcheck-planted-menu.lnk'
menu_target='C:\RefcheckPlanted\deleted menu\menu.exe'
variable_shortcut='refcheck-planted-variable.lnk'
alive_shortcut='refcheck-planted-alive.lnk'

reg() { wine reg "$@" </dev/null >/dev/null 2>&1; }

# Four little-endian bytes.
le32() {
  printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"
  printf "\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"
}

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }

# The shell link header with the LinkFlags given.
link_header() {
  le32 0x4C
  printf '\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46'  # CLSID_ShellLink
  le32 "$1"                      # LinkFlags
  le32 0x20                      # FileAttributes
  printf '%.0s\x00' $(seq 24)    # creation, access and write times
  le32 0; le32 0; le32 1         # FileSize, IconIndex, ShowCommand
  printf '%.0s\x00' $(seq 12)    # HotKey, reserved
}

# A LinkInfo holding the local path (ANSI): its VolumeID, the path and an
# empty common suffix.
link_info() {
  local target=$1 volume=17 base suffix size
  base=$((0x1C + volume))
  suffix=$((base + ${#target} + 1))
  size=$((suffix + 1))
  le32 $size; le32 0x1C; le32 1; le32 0x1C; le32 $base; le32 0; le32 $suffix
  le32 $volume; le32 3; le32 0; le32 0x10; printf '\x00'  # VolumeID: fixed drive, no label
  printf '%s\x00\x00' "$target"
}

# N zero bytes.
zeros() { [ "$1" -le 0 ] || printf '%.0s\x00' $(seq "$1"); }

# A counted UTF-16 string of StringData.
link_string() {
  le16 ${#1}
  printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE
}

# A shell link whose only target is a LinkInfo holding the local path:
# the header (HasLinkInfo), the LinkInfo, and the terminal block.
write_shortcut() {
  { link_header 0x02; link_info "$2"; le32 0; } >"$1"
}

# The same with StringData in UTF-16 (HasName, HasWorkingDir, HasArguments,
# HasIconLocation, IsUnicode): the name, working folder, arguments, icon.
write_unicode_shortcut() {
  {
    link_header $((0x02 | 0x04 | 0x10 | 0x20 | 0x40 | 0x80))
    link_info "$2"
    link_string 'Refcheck planted menu entry'
    link_string 'C:\RefcheckPlanted'
    link_string '/menu "two words"'
    link_string '%SystemRoot%\system32\shell32.dll'
    le32 0
  } >"$1"
}

# A shell link whose only target is an EnvironmentVariableDataBlock
# (HasExpString): 260 ANSI bytes, then 520 bytes of UTF-16.
write_variable_shortcut() {
  {
    link_header 0x200
    le32 0x314; le32 0xA0000001
    printf '%s' "$2"; zeros $((260 - ${#2}))
    printf '%s' "$2" | iconv -f UTF-8 -t UTF-16LE; zeros $((520 - 2 * ${#2}))
    le32 0
  } >"$1"
}

case ${1:-} in
  plant)
    mkdir -p "$present_unix"
    # Any real executable will do as the program whose icon is shown.
    cp "$WINEPREFIX/drive_c/windows/system32/notepad.exe" "$present_unix/present.exe"
    reg add "$run_key" /v "$run_name" /d "$run_text" /f
    reg add "$app_key" /ve /d "$app_text" /f "${view[@]}"
    reg add "$uninstall_key" /v DisplayName /d 'Refcheck planted program (present)' /f "${view[@]}"
    reg add "$uninstall_key" /v DisplayIcon /d "$present_text" /f "${view[@]}"
    mkdir -p "$startup_unix" "$tasks_unix"
    write_shortcut "$startup_unix/$shortcut_name" "$shortcut_target"
    write_shortcut "$startup_unix/$alive_shortcut" "${present_text%,0}"
    mkdir -p "$menu_unix"
    write_unicode_shortcut "$menu_unix/$menu_shortcut" "$menu_target"
    write_variable_shortcut "$menu_unix/$variable_shortcut" '%ProgramFiles%\RefcheckPlanted\gone.exe'
    echo 'notes' >"$startup_unix/$startup_file"
    cat >"$tasks_unix/$task_name" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">
  <Actions Context="Author">
    <Exec>
      <Command>"C:\RefcheckPlanted\deleted task\task.exe"</Command>
      <Arguments>/run</Arguments>
    </Exec>
  </Actions>
</Task>
XML
    ;;
  remove)
    reg delete "$run_key" /v "$run_name" /f || true
    reg delete "$app_key" /f "${view[@]}" || true
    reg delete "$uninstall_key" /f "${view[@]}" || true
    rm -rf "$present_unix"
    rm -f "$startup_unix/$shortcut_name" "$startup_unix/$alive_shortcut" "$startup_unix/$startup_file" \
      "$tasks_unix/$task_name"
    rm -rf "$menu_unix"
    ;;
  expect)
    echo "$run_key,$run_name"
    echo "$app_key,"
    echo "$startup_windows\\$shortcut_name,target"
    echo "$menu_windows\\$menu_shortcut,target"
    echo "$tasks_windows\\$task_name,Exec"
    ;;
  *)
    echo "usage: $0 plant|remove|expect" >&2
    exit 2
    ;;
esac
