#!/usr/bin/env bash
# CRC-64 benchmark: builds the benchmark program in a release build without
# sanitizers and runs it twice:
#   1. native x86-64: Crc64Accumulate against ISA-L's crc64_ecma_norm
#      (libisal-dev);
#   2. the 32-bit refcheck.dll under Wine (64-bit prefix, WOW64): Crc64Update
#      through the export, call frame included, against the byte table called
#      without any frame.
# Each run prints the processor and the chosen tier, then two tables (GitHub
# markdown, ready for docs/performance.md) from measurements made side by side: per
# size, the CRC against two ceilings measured in the same turns (a bare fold
# loop on the widest registers the processor has, and a plain read); and a
# row for each tier forced in turn. Sizes 16 B to 64 MiB.
# Usage: bash scripts/bench-crc.sh
# Run it on an otherwise quiet machine: the figures are ratios measured side
# by side, but a busy core still blurs them.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bench_native_dir=$repo/build/bench-native
log "native release build in $bench_native_dir"
cmake -S "$repo" -B "$bench_native_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DREFCHECK_SANITIZE=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$bench_native_dir" -j 2 --target crc64_bench

build_windows
cmake --build "$windows_dir" -j 2 --target crc64_bench

log "native x86-64"
"$bench_native_dir/crc64_bench"

make_prefix win64
log "refcheck.dll under Wine"
(cd "$windows_dir/bin" && WINEPREFIX=$wine_root/win64 wine crc64_bench.exe)
WINEPREFIX=$wine_root/win64 wineserver -k 2>/dev/null || true
