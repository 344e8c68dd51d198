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
fuzz_dir=$repo/build/fuzz

cmake -S "$repo" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DREFCHECK_FUZZ=ON >/dev/null
cmake --build "$fuzz_dir" -j 2 --target fingerprint_fuzzer fingerprint_fixtures

corpus=$fuzz_dir/corpus
mkdir -p "$corpus" "$fuzz_dir/crashes"
"$fuzz_dir/fingerprint_fixtures" "$corpus"
# A few of Wine's PE files, cut to the part the fingerprints look at first.
ls /usr/lib/i386-linux-gnu/wine/i386-windows/*.{dll,exe} \
   /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.{dll,exe} 2>/dev/null |
  awk 'NR % 40 == 1' | while read -r f; do
    head -c 20000 "$f" >"$corpus/seed-$(basename "$f")"
  done

log "fuzzing both fingerprints for $seconds s"
cd "$fuzz_dir"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ./fingerprint_fuzzer -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$fuzz_dir/crashes/" -print_final_stats=1 "$corpus"
