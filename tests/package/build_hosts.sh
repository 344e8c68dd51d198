#!/usr/bin/env bash
# Builds hosts against the unpacked release, each in its own folder with
# refcheck.dll copied beside it, as their developers would:
#   c/c_host.exe        MinGW-w64 C: include/refcheck.h and lib/librefcheck.dll.a
#   cxx/cxx_host.exe    MinGW-w64 C++ through find_package(refcheck) from the
#                       unpacked lib/cmake/refcheck, with the compiler's runtime
#                       as DLLs (libgcc_s_dw2-1.dll, libwinpthread-1.dll)
#   msvc/msvc_host_c.exe, msvc/msvc_host_cpp.exe
#                       the MSVC ABI: clang-cl and lld-link, through
#                       find_package(refcheck), which gives them lib/refcheck.lib
#
#   build_hosts.sh UNPACKED_FOLDER OUT_FOLDER CMAKE TOOLCHAIN_FILE CLANG_CL LLD_LINK LLVM_DLLTOOL
set -euo pipefail
top=$1 out=$2 cmake=$3 toolchain=$4 clang_cl=$5 lld_link=$6 dlltool=$7
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out/c"

echo "== C host (MinGW-w64 gcc)"
i686-w64-mingw32-gcc-posix -std=c11 -Wall -Wextra -Werror -I"$top/include" -o "$out/c/c_host.exe" \
  "$here/host.c" -L"$top/lib" -lrefcheck -lversion
cp "$top/bin/refcheck.dll" "$out/c/"

echo "== C++ host (MinGW-w64 g++, find_package)"
"$cmake" -S "$here/cxx_host" -B "$out/cxx" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$top" >/dev/null
"$cmake" --build "$out/cxx"
for runtime in libgcc_s_dw2-1.dll libwinpthread-1.dll; do
  cp "$(i686-w64-mingw32-g++-posix -print-file-name=$runtime)" "$out/cxx/"
done
# The point of this host: libgcc_s_dw2-1.dll is loaded when refcheck.dll
# starts.
imports=$(i686-w64-mingw32-objdump -p "$out/cxx/cxx_host.exe")
grep -qi 'DLL Name: libgcc_s_dw2-1.dll' <<<"$imports" || { echo "cxx_host.exe does not use libgcc_s_dw2-1.dll"; exit 1; }

echo "== MSVC-ABI hosts (clang-cl, lld-link, find_package)"
"$cmake" -S "$here/msvc" -B "$out/msvc" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/msvc/toolchain.cmake" -DCMAKE_PREFIX_PATH="$top" \
  -DMSVC_HOST_CLANG_CL="$clang_cl" -DMSVC_HOST_LLD_LINK="$lld_link" -DMSVC_HOST_LLVM_DLLTOOL="$dlltool" >/dev/null
"$cmake" --build "$out/msvc"
echo "1 passed, 0 failed"
