#!/usr/bin/env bash
# The shipped refcheck.h as hosts compile it: alone and after <windows.h>
# (which brings the GetProcAddress helpers), in every C standard from C89 and
# every C++ standard from C++98, without a warning under -Wall -Wextra
# -pedantic; the GetProcAddress example at its top, compiled as written, in C
# and C++; and a build for anything but 32-bit x86 Windows stopped by its
# #error.
#
#   check_header.sh UNPACKED_FOLDER SCRATCH_FOLDER
set -euo pipefail
top=$1 scratch=$2
include=$top/include
header=$include/refcheck.h
passed=0 failed=0
rm -rf "$scratch"
mkdir -p "$scratch"
log=$scratch/compiler.log

compiles() {  # compiles DESCRIPTION COMPILER ARGS... (the source comes last)
  local what=$1
  shift
  if "$@" -fsyntax-only -Wall -Wextra -Werror -I"$include" >"$log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what"
    sed 's/^/  /' "$log" | head -20
  fi
}

cat >"$scratch/alone.c" <<'SOURCE'
#include "refcheck.h"
int main(void) { return REFCHECK_VERSION > 0 ? 0 : 1; }
SOURCE
cat >"$scratch/helpers.c" <<'SOURCE'
#include <windows.h>
#include "refcheck.h"
int main(void) {
  HMODULE dll = GetModuleHandleW(L"refcheck.dll");
  RefcheckIsInternetConnectedFn connected = RefcheckFindIsInternetConnected(dll);
  RefcheckTestDataFuncFn testData = RefcheckFindTestDataFunc(dll);
  return connected != NULL && testData != NULL && !REFCHECK_LINKS_DECORATED_NAMES ? 0 : 1;
}
SOURCE
for std in c89 c99 c11 c17; do
  for source in alone helpers; do
    compiles "$source.c as $std" i686-w64-mingw32-gcc-posix -std=$std -pedantic "$scratch/$source.c"
  done
done
for std in c++98 c++11 c++14 c++17 c++20; do
  for source in alone helpers; do
    compiles "$source.c as $std" i686-w64-mingw32-g++-posix -std=$std -pedantic -x c++ "$scratch/$source.c"
  done
done

# The example, from its first line to the one that uses the function found.
example=$(sed -n '/HMODULE dll = LoadLibraryW(L"refcheck.dll");/,/uint64_t sum = /p' "$header" | sed 's/^ \*//')
if [ "$(wc -l <<<"$example")" -lt 3 ]; then
  echo "FAIL: the GetProcAddress example is not at the top of refcheck.h any more"
  failed=$((failed + 1))
else
  {
    echo '#include <windows.h>'
    echo '#include "refcheck.h"'
    echo 'uint64_t Example(void);'
    echo 'uint64_t Example(void) {'
    echo "$example"
    echo '  return sum;'
    echo '}'
  } >"$scratch/example.c"
  compiles "the GetProcAddress example as C" i686-w64-mingw32-gcc-posix -std=c11 "$scratch/example.c"
  compiles "the GetProcAddress example as C++" i686-w64-mingw32-g++-posix -std=c++17 -x c++ "$scratch/example.c"
fi

# Anything but 32-bit x86 Windows: the #error says why.
for target in x86_64-w64-mingw32 x86_64-pc-windows-msvc aarch64-pc-windows-msvc i686-pc-linux-gnu; do
  if clang --target=$target -fsyntax-only -I"$include" "$scratch/alone.c" >"$log" 2>&1; then
    echo "FAIL: a build for $target compiles"
    failed=$((failed + 1))
  elif grep -q "refcheck.dll is a 32-bit x86 Windows DLL" "$log"; then
    passed=$((passed + 1))
  else
    echo "FAIL: a build for $target fails, but not on the header's #error:"
    sed 's/^/  /' "$log" | head -5
    failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
