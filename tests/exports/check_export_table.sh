#!/usr/bin/env bash
# Checks refcheck.dll's export table against expected_exports.txt (ordinals,
# names, ordinal-only entries, nothing else exported). Its imports are checked
# by check_import_table.sh.
set -euo pipefail
dll=$1
here=$(cd "$(dirname "$0")" && pwd)
dump=$(i686-w64-mingw32-objdump -p "$dll")

# The "[Ordinal/Name Pointer] Table" lists named exports; the address table
# lists every ordinal. objdump prints ordinals as "[ N]" relative to the base.
base=$(sed -n 's/^Ordinal Base[[:space:]]*\([0-9]*\).*/\1/p' <<<"$dump")
actual=$(awk -v base="$base" '
  /^Export Address Table/ { inaddr = 1; next }
  /^\[Ordinal\/Name Pointer\] Table/ { inaddr = 0; innames = 1; next }
  inaddr && /\[ *[0-9]+\]/ {
    match($0, /\[ *[0-9]+\]/); n = substr($0, RSTART + 1, RLENGTH - 2) + 0
    ord = n + base; present[ord] = 1
  }
  innames && /\[ *[0-9]+\]/ {
    match($0, /\[ *[0-9]+\]/); n = substr($0, RSTART + 1, RLENGTH - 2) + 0
    name = $0; sub(/^.*\] */, "", name); named[n + base] = name
  }
  innames && /^$/ { innames = 0 }
  END { for (o in present) print o, (o in named ? named[o] : "NONAME") }
' <<<"$dump" | sort -n)
expected=$(grep -v '^#' "$here/expected_exports.txt" | sort -n)

status=0
if [ "$actual" != "$expected" ]; then
  echo "export table differs"
  diff <(echo "$expected") <(echo "$actual") | sed 's/^/  /' || true
  status=1
fi

[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
