#!/usr/bin/env bash
# The scan's benchmark: builds scan_bench (tests/host/wine/scan_bench.cpp) in
# the Windows build and runs it under Wine in both prefixes, each as Wine
# made it. Each run prints two tables (GitHub markdown, ready for docs/performance.md)
# from measurements made side by side, the fastest of several turns: the
# scan, and the scan's walk alone, against a bare walk of the same keys and
# values (same enumeration, same reads, no validation), with the values per
# second; and the Win32 registry calls of the bare walk and of the scan.
# Usage: bash scripts/bench-scan.sh
# Run it on an otherwise quiet machine: the figures are ratios measured side
# by side, but a busy core still blurs them.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build_windows
cmake --build "$windows_dir" -j 2 --target scan_bench
start_wineservers
for name in win64 win32; do
  log "scan against a bare walk, $name prefix"
  (cd "$windows_dir/bin" && WINEPREFIX=$wine_root/$name wine scan_bench.exe </dev/null)
done
