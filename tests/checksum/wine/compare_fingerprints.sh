#!/usr/bin/env bash
# Both fingerprints of the same files, computed by the native build and by
# refcheck.dll under Wine, must be identical. The files: every file at the top
# of the prefix's system32 and syswow64 (Wine's own executables), the MinGW
# programs and DLLs of the Windows build, and the synthetic images of the
# test catalog (one for each failure code).
#
#   compare_fingerprints.sh DUMP_WIN_EXE     (WINEPREFIX set, as ctest does)
set -euo pipefail
dump_win=$1
repo=$(cd "$(dirname "$0")/../../.." && pwd)
native_dir=${REFCHECK_NATIVE_BUILD:-$repo/build/native}
native_dump=$native_dir/fingerprint_dump
fixtures=$native_dir/fingerprint_fixtures
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"

if [ ! -x "$native_dump" ] || [ ! -x "$fixtures" ]; then
  echo "native tools missing in $native_dir: build the native tree first (scripts/test.sh does)"
  echo "0 passed, 1 failed"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/catalog"
"$fixtures" "$work/catalog"

# Paths with characters other than printable ASCII are left out: the list is
# read as UTF-8 by both sides, but such names prove nothing more here.
folders=("$(dirname "$dump_win")" "$work/catalog")
for system in system32 syswow64; do  # a 32-bit prefix has no syswow64
  [ -d "$WINEPREFIX/drive_c/windows/$system" ] && folders+=("$WINEPREFIX/drive_c/windows/$system")
done
find "${folders[@]}" -maxdepth 1 -type f |
  LC_ALL=C grep -E '^[ -~]+$' | LC_ALL=C sort >"$work/unix.list"
# The same files by their Z: drive paths, which WOW64 does not redirect.
sed -e 's|/|\\|g' -e 's|^|Z:|' "$work/unix.list" >"$work/windows.list"

"$native_dump" "$work/unix.list" >"$work/native.txt"
wine "$dump_win" "$work/windows.list" </dev/null 2>/dev/null | tr -d '\r' >"$work/wine.txt"

total=$(wc -l <"$work/unix.list")
fingerprints=$(awk '$1 !~ /^00000000/ || $2 !~ /^00000000/' "$work/native.txt" | wc -l)
mismatches=$(paste -d' ' "$work/unix.list" "$work/native.txt" "$work/wine.txt" |
  awk '{ n = NF; if ($(n-3) != $(n-1) || $(n-2) != $n) print }' | tee "$work/diff.txt" | wc -l)
if [ "$(wc -l <"$work/wine.txt")" -ne "$total" ]; then
  echo "the Wine dump has $(wc -l <"$work/wine.txt") lines for $total files"
  mismatches=$((mismatches + 1))
fi
echo "$total files, $fingerprints with a fingerprint, $mismatches differing"
head -20 "$work/diff.txt"
# A list that gives no fingerprint at all would compare nothing worth having.
if [ "$fingerprints" -lt 100 ]; then
  echo "fewer than 100 files gave a fingerprint"
  mismatches=$((mismatches + 1))
fi
if [ "$mismatches" -eq 0 ]; then
  echo "1 passed, 0 failed"
else
  echo "0 passed, 1 failed"
  exit 1
fi
