#!/usr/bin/env bash
# Builds hosts against the unpacked release, each in its own folder with
# refcheck.dll copied beside it, as their developers would:
#   c/c_host.exe        MinGW-w64 C: include/refcheck.h and lib/librefcheck.dll.a
#   cxx/cxx_host.exe    MinGW-w64 C++ through find_package(refcheck) from the
#                       unpacked lib/cmake/refcheck, with the compiler's runtime
#                       as DLLs (libgcc_s_dw2-1.dll, libwinpthread-1.dll)
#   strict/strict_host.exe
#                       MinGW-w64 C through find_package with a strict toolchain
#                       file (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY), which
#                       finds the package through refcheck_DIR only; that
#                       CMAKE_PREFIX_PATH finds nothing there is checked too
#   msvc/msvc_host_c.exe, msvc/msvc_host_cpp.exe
#                       the MSVC ABI: clang-cl and lld-link, through
#                       find_package(refcheck), which gives them lib/refcheck.lib
#   msvc-by-hand/msvc_host.exe
#                       the same C host built with docs/linking.md's commands:
#                       clang-cl with "--" before the source, lld-link with
#                       lib/refcheck.lib
#   example/example.exe the C example of the release's README.md, as written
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

echo "== C host (MinGW-w64, a strict toolchain file, refcheck_DIR)"
strict_toolchain=$here/strict_host/toolchain.cmake
if "$cmake" -S "$here/strict_host" -B "$out/strict-prefix-path" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$strict_toolchain" -DCMAKE_PREFIX_PATH="$top" >"$out/strict-prefix-path.log" 2>&1; then
  echo "with CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY, CMAKE_PREFIX_PATH found the package: the toolchain is not strict"
  exit 1
fi
grep -q 'Could not find a package configuration file provided by "refcheck"' "$out/strict-prefix-path.log" || {
  echo "the strict toolchain's CMAKE_PREFIX_PATH configuration failed otherwise than on finding refcheck:"
  cat "$out/strict-prefix-path.log"
  exit 1
}
"$cmake" -S "$here/strict_host" -B "$out/strict" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$strict_toolchain" -Drefcheck_DIR="$top/lib/cmake/refcheck" >/dev/null
"$cmake" --build "$out/strict"

echo "== MSVC-ABI hosts (clang-cl, lld-link, find_package)"
"$cmake" -S "$here/msvc" -B "$out/msvc" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/msvc/toolchain.cmake" -DCMAKE_PREFIX_PATH="$top" \
  -DMSVC_HOST_CLANG_CL="$clang_cl" -DMSVC_HOST_LLD_LINK="$lld_link" -DMSVC_HOST_LLVM_DLLTOOL="$dlltool" >/dev/null
"$cmake" --build "$out/msvc"

# The source by its absolute path, which begins with "/": without the "--"
# clang-cl would read it as an option.
echo "== MSVC-ABI C host by hand (docs/linking.md)"
hand=$out/msvc-by-hand
mkdir -p "$hand"
"$dlltool" -m i386 -k -d "$here/msvc/kernel32.def" -l "$hand/kernel32.lib"
"$dlltool" -m i386 -d "$here/msvc/msvcrt.def" -l "$hand/msvcrt.lib"
"$clang_cl" --target=i686-pc-windows-msvc /W4 /WX /GS- /Zl -I "$top/include" /c /Fo"$hand/msvc_host.obj" \
  -- "$here/msvc/msvc_host.c"
"$lld_link" /subsystem:console /entry:HostMain /nodefaultlib /out:"$hand/msvc_host.exe" "$hand/msvc_host.obj" \
  "$top/lib/refcheck.lib" "$hand/kernel32.lib" "$hand/msvcrt.lib"
cp "$top/bin/refcheck.dll" "$hand/"

echo "== the README's example (MinGW-w64 gcc)"
mkdir -p "$out/example"
awk '/^```c$/ { inside = 1; next } inside && /^```$/ { exit } inside { print }' "$top/README.md" >"$out/example/example.c"
[ -s "$out/example/example.c" ] || { echo "README.md has no C example"; exit 1; }
i686-w64-mingw32-gcc-posix -std=c11 -Wall -Wextra -Werror -I"$top/include" -o "$out/example/example.exe" \
  "$out/example/example.c" -L"$top/lib" -lrefcheck
cp "$top/bin/refcheck.dll" "$out/example/"
echo "1 passed, 0 failed"
