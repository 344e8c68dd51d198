#!/usr/bin/env bash
# Checks that refcheck.dll links none of the parts of GCC's runtime that keep
# what a load took after the DLL unloads, each named with its cause (the
# symbols come from refcheck.dll.debug, the DLL's split debug information):
#   ___cxa_guard_acquire   the guard of a function's static with a constructor
#                          or a dynamic initializer: a lock whose semaphore is
#                          never closed. Make the object one of the namespace.
#   ___emutls_get_address  emulated thread-local storage (thread_local, or the
#                          runtime's own exception state): a TLS index and a
#                          semaphore never freed, a block per thread.
#   ___register_frame_info the runtime's registry of frame tables: a semaphore
#                          never closed (the DLL looks its frames up itself,
#                          src/boundary/frame_table.h).
# Each would show as a growth in the load/unload test; this says which part.
set -euo pipefail
debug=$1
symbols=$(i686-w64-mingw32-nm "$debug" | awk '{ print $NF }')
if [ -z "$symbols" ]; then
  echo "no symbols in $debug"
  echo "0 passed, 1 failed"
  exit 1
fi
# A name every build of the DLL has: the symbols are there to be searched.
if ! grep -qx '___gcc_register_frame' <<<"$symbols"; then
  echo "$debug lacks ___gcc_register_frame: not refcheck.dll's debug information?"
  echo "0 passed, 1 failed"
  exit 1
fi
failed=0
for part in ___cxa_guard_acquire ___emutls_get_address ___register_frame_info; do
  if grep -qx -- "$part" <<<"$symbols"; then
    echo "refcheck.dll links $part (see this script for what it leaves behind at unload)"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
