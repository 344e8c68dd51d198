#!/usr/bin/env bash
# What the unpacked release holds: exactly the expected files, each listed in
# SHA256SUMS with its checksum; the license, the release notes with this
# version's entry, and the README for users, which lists every file; stripped
# binaries that link to their debug files, which gdb finds in bin/.debug;
# Windows 7 images with the project's version and the license's copyright;
# the header with the version written in; both import libraries with every
# export; an import table with nothing but the listed functions.
#
#   check_contents.sh UNPACKED_FOLDER VERSION
set -euo pipefail
top=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
passed=0 failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}
cd "$top"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

expected_files='CHANGELOG.md
LICENSE
README.md
SHA256SUMS
bin/.debug/refcheck.dll.debug
bin/.debug/refcheck.exe.debug
bin/refcheck.dll
bin/refcheck.exe
include/refcheck.h
lib/cmake/refcheck/refcheckConfig.cmake
lib/cmake/refcheck/refcheckConfigVersion.cmake
lib/librefcheck.dll.a
lib/refcheck.def
lib/refcheck.lib'
actual_files=$(find . -type f | sed 's|^\./||' | LC_ALL=C sort)
check "the files: $(diff <(echo "$expected_files") <(echo "$actual_files") | tr '\n' ' ')" \
  [ "$actual_files" = "$expected_files" ]

check "SHA256SUMS lists every other file" \
  [ "$(awk '{ print $2 }' SHA256SUMS | LC_ALL=C sort)" = "$(grep -v '^SHA256SUMS$' <<<"$expected_files")" ]
check "SHA256SUMS matches the files" sha256sum --quiet -c SHA256SUMS

# The license and the release notes as the repository has them; the notes
# have an entry for this version.
check "LICENSE is the repository's" cmp -s LICENSE "$repo/LICENSE"
check "CHANGELOG.md is the repository's" cmp -s CHANGELOG.md "$repo/CHANGELOG.md"
check "CHANGELOG.md has an entry for $version" grep -qx "## $version" CHANGELOG.md
copyright=$(grep -m1 '^Copyright ' LICENSE || true)
check "LICENSE is the MIT license with a copyright line" bash -c \
  '[ "$(head -1 LICENSE)" = "MIT License" ] && [ -n "$1" ]' _ "$copyright"

# The README is the users' one, with the version written in, and its table
# of the folder names every file (a folder's row stands for what is below).
check "README.md is the users' README of $version" grep -qx "# refcheck $version for 32-bit Windows" README.md
check "README.md holds no placeholder" bash -c '! grep -q "@[A-Z_]*@" README.md'
listed=$(awk '/^## / { inside = ($0 == "## What is in this folder") } inside' README.md |
  sed -n 's/^| `\([^`]*\)` |.*/\1/p')
check "README.md has a table of the folder" [ -n "$listed" ]
unlisted=$(while read -r file; do
  covered=0
  while read -r entry; do
    case $entry in
      */) [[ $file == "$entry"* ]] && covered=1 ;;
      *) [ "$file" = "$entry" ] && covered=1 ;;
    esac
  done <<<"$listed"
  [ $covered -eq 1 ] || echo "$file"
done <<<"$expected_files")
check "README.md's table names every file (not: $(echo $unlisted))" [ -z "$unlisted" ]
gone=$(while read -r entry; do [ -e "$entry" ] || echo "$entry"; done <<<"$listed")
check "README.md's table names only what is there (not: $(echo $gone))" [ -z "$gone" ]

# Stripped binaries: no debug sections, no symbols, a link to the debug file,
# which has the debug information and lies in bin/.debug, where gdb finds it
# by itself (a function's source line known from the binary alone); the
# license's copyright in the version resource.
gdb_knows() {  # gdb_knows BINARY FUNCTION SOURCE: gdb names SOURCE as FUNCTION's
  gdb -nx -batch -ex "info line $2" "$1" 2>&1 | grep -q "^Line [0-9]* of \".*$3\""
}
declare -A function_of=([refcheck.dll]=JudgeReference [refcheck.exe]=wmain)
declare -A source_of=([refcheck.dll]=src/boundary/judge_exports.cpp [refcheck.exe]=host/windows/main.cpp)
for binary in refcheck.dll refcheck.exe; do
  sections=$(i686-w64-mingw32-objdump -h "bin/$binary")
  check "$binary carries no debug information" bash -c '! grep -q " \.debug_" <<<"$1"' _ "$sections"
  check "$binary has no symbol table" [ -z "$(i686-w64-mingw32-nm "bin/$binary" 2>/dev/null)" ]
  i686-w64-mingw32-objcopy --dump-section .gnu_debuglink="$scratch/link" "bin/$binary" "$scratch/copy" 2>/dev/null ||
    : >"$scratch/link"
  check "$binary links to $binary.debug" bash -c 'tr -d "\0" <"$1" | grep -qa "^$2"' _ "$scratch/link" "$binary.debug"
  check "bin/.debug/$binary.debug has the debug information" \
    bash -c 'i686-w64-mingw32-objdump -h "$1" | grep -q " \.debug_info "' _ "bin/.debug/$binary.debug"
  check "gdb finds the debug information of bin/$binary" \
    gdb_knows "bin/$binary" "${function_of[$binary]}" "${source_of[$binary]}"
  resources=$(i686-w64-mingw32-windres -i "bin/$binary" -O rc 2>/dev/null || true)
  check "$binary's version resource has the copyright \"$copyright\"" \
    grep -qxF "      VALUE \"LegalCopyright\", \"$copyright\"" <<<"$resources"
  headers=$(i686-w64-mingw32-objdump -p "bin/$binary")
  field() { awk -v f="$1" '$1 == f { print $2 }' <<<"$headers"; }
  check "$binary is a Windows 7 image" \
    [ "$(field MajorSubsystemVersion).$(field MinorSubsystemVersion).$(field MajorOSystemVersion).$(field MinorOSystemVersion)" = 6.1.6.1 ]
done
dll_headers=$(i686-w64-mingw32-objdump -p bin/refcheck.dll)
check "refcheck.dll's image version is ${version%.*}" \
  [ "$(awk '$1 == "MajorImageVersion" { a = $2 } $1 == "MinorImageVersion" { b = $2 } END { print a "." b }' <<<"$dll_headers")" = "${version%.*}" ]

# The header, with the version written in.
IFS=. read -r major minor patch <<<"$version"
check "the header holds no placeholder" bash -c '! grep -q "@REFCHECK_" include/refcheck.h'
check "the header's version is $version" bash -c '
  grep -qx "#define REFCHECK_VERSION_MAJOR $1" include/refcheck.h &&
  grep -qx "#define REFCHECK_VERSION_MINOR $2" include/refcheck.h &&
  grep -qx "#define REFCHECK_VERSION_PATCH $3" include/refcheck.h &&
  grep -qx "#define REFCHECK_VERSION_STRING \"$4\"" include/refcheck.h' _ "$major" "$minor" "$patch" "$version"

# Both import libraries: every export under the symbol its toolchain's hosts
# refer to, for a direct call and through __imp_.
msvc_expected='?IsInternetConnected@@YAHPB_W@Z
?TestDataFunc@@YAXPAUtagTestData@@@Z
_CheckPathReference@4
_Crc64Update
_GetEntryPointFingerprint
_GetExecutableFingerprint
_IsWow64
_JudgeReference@20
__imp_?IsInternetConnected@@YAHPB_W@Z
__imp_?TestDataFunc@@YAXPAUtagTestData@@@Z
__imp__CheckPathReference@4
__imp__Crc64Update
__imp__GetEntryPointFingerprint
__imp__GetExecutableFingerprint
__imp__IsWow64
__imp__JudgeReference@20'
msvc_actual=$(llvm-nm lib/refcheck.lib 2>/dev/null | awk '$2 == "T" { print $3 }' | LC_ALL=C sort)
check "refcheck.lib's symbols: $(diff <(echo "$msvc_expected") <(echo "$msvc_actual") | tr '\n' ' ')" \
  [ "$msvc_actual" = "$msvc_expected" ]
mingw_actual=$(i686-w64-mingw32-nm lib/librefcheck.dll.a 2>/dev/null | awk '$2 == "T" || $2 == "I" { print $3 }' |
  grep -v -e '^__head_' -e '_iname$' | LC_ALL=C sort)
for symbol in _CheckPathReference@4 _Crc64Update _GetEntryPointFingerprint _GetExecutableFingerprint _IsWow64 \
  _JudgeReference@20 __imp__CheckPathReference@4 __imp__Crc64Update __imp__GetEntryPointFingerprint \
  __imp__GetExecutableFingerprint __imp__IsWow64 __imp__JudgeReference@20; do
  check "librefcheck.dll.a has $symbol" grep -qxF "$symbol" <<<"$mingw_actual"
done
# JudgeReference is called as _JudgeReference@20 and imported by its plain
# name, the name the DLL exports.
check "refcheck.lib imports JudgeReference undecorated" bash -c \
  'llvm-readobj lib/refcheck.lib | grep -A3 "^Name type: undecorate" | grep -qx "Symbol: __imp__JudgeReference@20"'
check "librefcheck.dll.a imports the name JudgeReference" bash -c \
  'strings lib/librefcheck.dll.a | grep -qE "^.?JudgeReference$"'

check "the DLL's import table" bash -c 'bash "$1" "$2" >"$3" || { cat "$3"; false; }' _ \
  "$here/../exports/check_import_table.sh" bin/refcheck.dll "$scratch/imports"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
