#!/usr/bin/env bash
# Builds the libFuzzer target over both fingerprints (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) in its own build directory
# and runs it for SECONDS (default 600) on one core. Seeds: the synthetic
# images of the test catalog and the start of Wine's own PE files. Findings
# land in build/fuzz/crashes/; the exit status is libFuzzer's (0: clean).
#
#   bash scripts/fuzz-fingerprints.sh [SECONDS]
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-600}

build_fuzzer fuzz fingerprint_fuzzer fingerprint_fixtures
"$fuzz_dir/fingerprint_fixtures" "$corpus"
# A few of Wine's PE files, cut to the part the fingerprints look at first.
ls /usr/lib/i386-linux-gnu/wine/i386-windows/*.{dll,exe} \
   /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.{dll,exe} 2>/dev/null |
  awk 'NR % 40 == 1' | while read -r f; do
    head -c 20000 "$f" >"$corpus/seed-$(basename "$f")"
  done

log "fuzzing both fingerprints for $seconds s"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_fuzzer fingerprint_fuzzer "$seconds" 20000 -rss_limit_mb=2048
