#!/usr/bin/env bash
# Benchmark (not a test) of the reference validator: CheckPathReference
# through refcheck.dll against a bare PathFileExistsW on the same texts, in
# one process, in both Wine prefixes (32-bit Windows, and WOW64 in a 64-bit
# prefix), for this tree's DLL ("after") beside the DLL of an earlier commit
# ("before"; default: where this branch left main), each loaded from its own
# file. Four sets of texts:
#   existing  exact paths of files that exist (listed by the program itself,
#             as a 32-bit process sees the folders);
#   scan      the distinct texts that `refcheck.exe scan --all` reads in that
#             prefix;
#   missing   missing files in the shapes they take in the registry (below);
#   long      texts of up to 32,767 characters (made by the program).
# It prints one table per prefix (GitHub markdown, as in docs/performance.md): per set
# the summed times, both ratios to the bare lookup side by side, whether the
# goal is met, the file-system queries and PathIsNetworkPathW calls per text
# (counted in the DLLs' imports) and the slowest single text; and any text
# the two DLLs answer differently (the script then fails).
#
#   bash scripts/bench-validator.sh [REF] [ROUNDS]        (ROUNDS default 5)
#   REFCHECK_BENCH_EACH=1 bash scripts/bench-validator.sh  (a row per text too)
#   REFCHECK_BENCH_SETS=scan,missing bash scripts/bench-validator.sh  (those sets only)
#
# Run it on an otherwise quiet machine: the figures are ratios measured side
# by side, but a busy core still blurs them.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ref=${1:-$(git -C "$repo" merge-base HEAD main)}
rounds=${2:-5}
bench=$repo/build/bench-validator

log "Windows build of this tree in $windows_dir"
cmake -S "$repo" -B "$windows_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$windows_dir" -j "$jobs" --target refcheck refcheck_host validator_bench >/dev/null

log "refcheck.dll of $ref ($(git -C "$repo" rev-parse --short "$ref"))"
rm -rf "$bench/before-src"
mkdir -p "$bench/before-src"
git -C "$repo" archive "$ref" | tar -x -C "$bench/before-src"
# The archive's files carry the commit's time, older than what an earlier run
# built from another commit: that build would look up to date. Kept only for
# the same commit.
commit=$(git -C "$repo" rev-parse "$ref^{commit}")
if [ "$(cat "$bench/before-build/.commit" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$bench/before-build"
  mkdir -p "$bench/before-build"
  echo "$commit" >"$bench/before-build/.commit"
fi
cmake -S "$bench/before-src" -B "$bench/before-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$bench/before-src/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$bench/before-build" -j "$jobs" --target refcheck >/dev/null

cp "$bench/before-build/bin/refcheck.dll" "$bench/refcheck-before.dll"
cp "$windows_dir/bin/refcheck.dll" "$bench/refcheck-after.dll"
cp "$windows_dir/bin/validator_bench.exe" "$bench/"

# Missing files, in the shapes registry values give them: plain and quoted
# programs with arguments, icons and resources, variables, service image
# paths, rundll32 lines, bare names, URLs.
missing_texts() {
  cat <<'TEXTS'
C:\Gone\x.dll
C:\Program Files\Gone App\gone.exe
C:\Program Files\Gone App\gone.exe /tray
"C:\Program Files\Gone App\gone.exe" /tray
"C:\Program Files\Gone App\gone.exe"
C:\Program Files (x86)\Gone\uninstall.exe /S
C:\Program Files\Common Files\Gone\updater.exe -silent
C:\Program Files\Gone App\bin\x64\gone64.exe --background
C:\Program Files\Gone App\gone.ico
C:\Program Files\Gone App\readme.txt
C:\ProgramData\Gone\config.ini
C:\Users\Public\Desktop\Gone.lnk
C:\windows\system32\gone.dll
C:\windows\system32\gonesvc.exe -k netsvcs
C:\windows\system32\drivers\gone.sys
C:\windows\system32\wbem\gone.dll
C:\windows\system32\gone.cpl,@0
C:\windows\gone.exe,0
C:\windows\SysWOW64\gone.dll
C:\windows\Microsoft.NET\Framework\v4.0.30319\gone.exe
C:\Windows\System32\WindowsPowerShell\v1.0\gone.ps1
\SystemRoot\System32\drivers\gone.sys
System32\drivers\gone.sys
\??\C:\Windows\system32\drivers\gone.sys
%SystemRoot%\system32\gone.dll
%SystemRoot%\system32\gone.dll,-101
@%SystemRoot%\system32\gone.dll,-101
%ProgramFiles%\Gone\gone.exe
%CommonProgramFiles%\Gone\gone.dll
rundll32.exe C:\Gone\gone.dll,Start
rundll32.exe gone.dll,Start
rundll32 shell32.dll,Control_RunDLL C:\Gone\gone.cpl
gonetool.exe
gonetool.exe /install
gone.dll
file:///C:/Gone/readme.htm
TEXTS
}

status=0
for name in win32 win64; do
  make_prefix "$name"
  export WINEPREFIX=$wine_root/$name
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  texts=$bench/texts-$name.txt
  (cd "$windows_dir/bin" && wine refcheck.exe scan --all --json 2>/dev/null || true) |
    jq -r '.results[].text' | LC_ALL=C sort -u | sed 's/^/scan\t/' >"$texts"
  missing_texts | sed 's/^/missing\t/' >>"$texts"
  if [ "$name" = win32 ]; then
    echo "### 32-bit prefix (plain 32-bit Windows)"
  else
    echo "### 64-bit prefix (the 32-bit DLL under WOW64)"
  fi
  (cd "$bench" && wine validator_bench.exe refcheck-after.dll refcheck-before.dll "texts-$name.txt" \
    "$rounds") || status=1
  wineserver -k 2>/dev/null || true
  unset WINEPREFIX
done
exit $status
