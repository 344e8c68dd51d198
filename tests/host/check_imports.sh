#!/usr/bin/env bash
# refcheck.exe reaches refcheck.dll only through LoadLibraryW: it must not
# import it (nor anything but Windows system DLLs; ole32 and shell32 for the
# shell's shortcut object and known folders), so it starts, and says
# what is wrong, even when the DLL is missing.
set -euo pipefail
exe=$1
imports=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
status=0
for lib in $imports; do
  case "$lib" in
    kernel32.dll|advapi32.dll|msvcrt.dll|user32.dll|ntdll.dll|ole32.dll|shell32.dll) ;;
    *) echo "refcheck.exe imports $lib"; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $status
