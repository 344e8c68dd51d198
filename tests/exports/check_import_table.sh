#!/usr/bin/env bash
# Checks refcheck.dll's import table against expected_imports.txt: every
# imported function must be listed there (and so every DLL it comes from),
# which keeps out what the library does not call, thread control and memory
# protection among it. Prints each unlisted import.
set -euo pipefail
dll=$1
here=$(cd "$(dirname "$0")" && pwd)

# objdump lists each imported DLL ("DLL Name: KERNEL32.dll") followed by one
# line per function: "<vma> <hint> <name>".
actual=$(i686-w64-mingw32-objdump -p "$dll" | awk '
  /^The Import Tables/ { inimports = 1; next }
  inimports && (/^The / || /^PE File/) { inimports = 0 }
  !inimports { next }
  /DLL Name:/ { lib = tolower($NF); next }
  lib != "" && /^\t[0-9a-f]+\t/ { print lib, $NF }
' | sort -u)
allowed=$(grep -v -e '^#' -e '^$' "$here/expected_imports.txt" | sort -u)

if [ -z "$actual" ]; then
  echo "no imports found in $dll: objdump's format changed?"
  echo "0 passed, 1 failed"
  exit 1
fi
unlisted=$(comm -23 <(echo "$actual") <(echo "$allowed"))
if [ -n "$unlisted" ]; then
  echo "refcheck.dll imports what expected_imports.txt does not allow:"
  sed 's/^/  /' <<<"$unlisted"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
