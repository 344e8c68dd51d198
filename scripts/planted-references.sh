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
#     (Wine's shell reads no such block: a shortcut without a target);
#   - beside them two shortcuts to targets outside the ANSI code page (a
#     folder named in Cyrillic), one deleted, one there: LinkInfo holds the
#     path in ANSI, "?" for each such character, and the item list the
#     Unicode names, as Wine's shell writes them;
#   - a shortcut in a subfolder of the Startup folder to a deleted program
#     (a Start Menu entry);
#   - in the machine's Run key (under WOW64 its 64-bit view, though Explorer,
#     a 64-bit program, starts the entries of both) programs named through
#     system32: one only in the 32-bit system folder (SysWOW64, so missing
#     where a 64-bit program looks: reported under WOW64 alone), one only in
#     the native folder, one in both; and in the Uninstall key of the 32-bit
#     view, which 32-bit programs read, the first two again: found;
#   - in the user's Run key a program whose argument holds a list, deleted
#     and present: the program is judged alone.
# Under WOW64 the App Paths and Uninstall keys go into the 32-bit view, where
# a 32-bit installer writes them; the Run entry into HKCU.
#
#   planted-references.sh plant    create them (again)
#   planted-references.sh remove   delete them and the planted file
#   planted-references.sh expect   print the findings a scan must report,
#                                  one "key,value_name" a line
#   planted-references.sh present  print the planted references that are
#                                  there, which a scan must show and not
#                                  report, one "key,value_name" a line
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
unicode_gone_shortcut='refcheck-planted-unicode-gone.lnk'
unicode_live_shortcut='refcheck-planted-unicode-live.lnk'
# "Zq" and six Cyrillic letters, which Windows-1252 cannot write.
cyrillic=$(printf 'Zq\xd0\x93\xd0\xbe\xd1\x82\xd0\xbe\xd0\xb2\xd0\xbe')
unicode_unix="$WINEPREFIX/drive_c/RefcheckPlanted/$cyrillic"
startup_sub='RefcheckPlanted'
sub_shortcut='refcheck-planted-sub.lnk'
machine_run_key="HKLM\\$cv\\Run"
user_list_gone='RefcheckPlanted list gone'
user_list_present='RefcheckPlanted list present'
if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
  wow64=yes
  run_view=(/reg:64)
  system_32bit="$WINEPREFIX/drive_c/windows/syswow64"
else
  wow64=
  run_view=()
  system_32bit="$WINEPREFIX/drive_c/windows/system32"
fi
system_native="$WINEPREFIX/drive_c/windows/system32"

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

# A name in ANSI as Windows-1252 writes what it can of it here: ASCII as it
# is, a "?" for each other character.
ansi_of() {
  local unit
  printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tu2 | tr -s ' ' '\n' | grep -v '^$' |
    while read -r unit; do
      if [ "$unit" -lt 128 ]; then printf "\\$(printf %03o "$unit")"; else printf '?'; fi
    done
}

# A file entry of an item list as Wine's shell writes it (type 31 a folder,
# 32 a file): its ANSI name, then a block of Wine's own layout holding the
# Unicode name (size, 18 bytes left zero, the name), the block's offset last.
wine_item() {
  local type=$1 name=$2 ansi unicode data_length pad offset block
  ansi=$(ansi_of "$name")
  unicode=$(printf '%s' "$name" | iconv -f UTF-8 -t UTF-16LE | wc -c)
  data_length=$((12 + ${#ansi} + 1))
  pad=$((data_length % 2))
  offset=$((2 + data_length + pad))
  block=$((20 + unicode + 2 + 2))
  le16 $((offset + block))
  printf "\\x$type\\x00"; le32 0; le32 0
  if [ "$type" = 31 ]; then le16 0x10; else le16 0x20; fi
  printf '%s\x00' "$ansi"; zeros $pad
  le16 $block; zeros 18
  printf '%s' "$name" | iconv -f UTF-8 -t UTF-16LE; printf '\x00\x00'
  le16 $offset
}

# The item list (its size first) of C:\ and the names given, folders then
# the file: My Computer, the drive, the file entries, the terminal entry.
id_list() {
  local list
  list=$(mktemp)
  {
    le16 0x14; printf '\x1f\x50\xe0\x4f\xd0\x20\xea\x3a\x69\x10\xa2\xd8\x08\x00\x2b\x30\x30\x9d'
    le16 0x19; printf '\x2fC:\\'; zeros 19
    while [ $# -gt 1 ]; do wine_item 31 "$1"; shift; done
    wine_item 32 "$1"
    le16 0
  } >"$list"
  le16 "$(wc -c <"$list")"
  cat "$list"
  rm -f "$list"
}

# A shell link as Wine's shell saves one for a target below C:\ (the
# folders and the file as arguments): the item list and LinkInfo's ANSI
# path (HasTargetIdList, HasLinkInfo).
write_item_list_shortcut() {
  local file=$1 path='C:' name
  shift
  for name in "$@"; do path="$path\\$(ansi_of "$name")"; done
  { link_header 0x03; id_list "$@"; link_info "$path"; le32 0; } >"$file"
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
    mkdir -p "$startup_unix/$startup_sub" "$unicode_unix"
    write_shortcut "$startup_unix/$startup_sub/$sub_shortcut" 'C:\RefcheckPlanted\deleted sub\sub.exe'
    echo 'MZ' >"$unicode_unix/ZqLive.exe"
    write_item_list_shortcut "$menu_unix/$unicode_gone_shortcut" RefcheckPlanted "$cyrillic" ZqGone.exe
    write_item_list_shortcut "$menu_unix/$unicode_live_shortcut" RefcheckPlanted "$cyrillic" ZqLive.exe
    # Files of the system folders, never started: "MZ" and nothing more.
    echo 'MZ' >"$system_32bit/refcheck-planted-wow64.exe"
    echo 'MZ' >"$system_native/refcheck-planted-native.exe"
    echo 'MZ' >"$system_native/refcheck-planted-both.exe"
    echo 'MZ' >"$system_32bit/refcheck-planted-both.exe"
    reg add "$machine_run_key" /v 'RefcheckPlanted wow64 only' /d 'C:\windows\system32\refcheck-planted-wow64.exe /tray' \
      /f "${run_view[@]}"
    reg add "$machine_run_key" /v 'RefcheckPlanted native only' \
      /d '%SystemRoot%\System32\refcheck-planted-native.exe /tray' /f "${run_view[@]}"
    reg add "$machine_run_key" /v 'RefcheckPlanted both' /d 'C:\WINDOWS\SYSTEM32\refcheck-planted-both.exe' /f \
      "${run_view[@]}"
    reg add "$uninstall_key" /v UninstallString /d 'C:\windows\system32\refcheck-planted-native.exe /uninstall' /f \
      "${view[@]}"
    reg add "$uninstall_key" /v QuietUninstallString /d 'C:\windows\system32\refcheck-planted-wow64.exe /quiet' /f \
      "${view[@]}"
    reg add "$run_key" /v "$user_list_gone" /d 'C:\RefcheckPlanted\deleted-list\list.exe /S "A=1.2;B=3.4"' /f
    reg add "$run_key" /v "$user_list_present" /d 'C:\windows\system32\refcheck-planted-both.exe /S "A=1.2;B=3.4"' /f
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
    rm -rf "$menu_unix" "$startup_unix/$startup_sub" "$WINEPREFIX/drive_c/RefcheckPlanted"
    rm -f "$system_32bit/refcheck-planted-wow64.exe" "$system_native/refcheck-planted-native.exe" \
      "$system_native/refcheck-planted-both.exe" "$system_32bit/refcheck-planted-both.exe"
    for name in 'RefcheckPlanted wow64 only' 'RefcheckPlanted native only' 'RefcheckPlanted both'; do
      reg delete "$machine_run_key" /v "$name" /f "${run_view[@]}" || true
    done
    reg delete "$run_key" /v "$user_list_gone" /f || true
    reg delete "$run_key" /v "$user_list_present" /f || true
    ;;
  expect)
    echo "$run_key,$run_name"
    echo "$app_key,"
    echo "$startup_windows\\$shortcut_name,target"
    echo "$menu_windows\\$menu_shortcut,target"
    echo "$tasks_windows\\$task_name,Exec"
    echo "$startup_windows\\$startup_sub\\$sub_shortcut,target"
    echo "$menu_windows\\$unicode_gone_shortcut,target"
    echo "$run_key,$user_list_gone"
    # Under WOW64 only the 32-bit system folder holds it: not where
    # Explorer, a 64-bit program, looks.
    if [ -n "$wow64" ]; then echo "$machine_run_key,RefcheckPlanted wow64 only"; fi
    ;;
  present)
    echo "$uninstall_key,DisplayIcon"
    echo "$uninstall_key,UninstallString"
    echo "$uninstall_key,QuietUninstallString"
    echo "$startup_windows\\$alive_shortcut,target"
    echo "$menu_windows\\$unicode_live_shortcut,target"
    echo "$machine_run_key,RefcheckPlanted native only"
    echo "$machine_run_key,RefcheckPlanted both"
    echo "$run_key,$user_list_present"
    if [ -z "$wow64" ]; then echo "$machine_run_key,RefcheckPlanted wow64 only"; fi
    ;;
  *)
    echo "usage: $0 plant|remove|expect|present" >&2
    exit 2
    ;;
esac
