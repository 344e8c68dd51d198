#!/usr/bin/env bash
# Builds the libFuzzer target over both fingerprints (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) in its own build directory
# and runs it for N seconds (default 600). Seeds: the test images that the
# unit tests write (when REFCHECK_SEEDS names a folder of them) and the
# start of Wine's own PE files. Crashes land in build/fuzz/crashes/.
#
#   bash scripts/fuzz-fingerprints.sh [SECONDS]
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-600}
fuzz_dir=$repo/build/fuzz

cmake -S "$repo" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DREFCHECK_FUZZ=ON >/dev/null
cmake --build "$fuzz_dir" -j "$jobs" --target fingerprint_fuzzer

corpus=$fuzz_dir/corpus
mkdir -p "$corpus" "$fuzz_dir/crashes"
# Seeds: a few of Wine's PE files, cut to the part the fingerprints look at.
for f in $(ls /usr/lib/i386-linux-gnu/wine/i386-windows/*.{dll,exe} /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.{dll,exe} 2>/dev/null | awk 'NR % 40 == 1'); do
  head -c 20000 "$f" >"$corpus/seed-$(basename "$f")"
done
if [ -n "${REFCHECK_SEEDS:-}" ] && [ -d "$REFCHECK_SEEDS" ]; then
  cp "$REFCHECK_SEEDS"/* "$corpus"/ 2>/dev/null || true
fi

log "fuzzing both fingerprints for $seconds s"
cd "$fuzz_dir"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ./fingerprint_fuzzer -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$fuzz_dir/crashes/" -print_final_stats=1 "$corpus"
