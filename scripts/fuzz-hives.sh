#!/usr/bin/env bash
# Builds the libFuzzer target over the hive loader (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) in its own build directory
# and runs it for N seconds (default 600), starting from hives written by
# hive_fuzz_seeds. Any bytes are a hive file to it: opened, walked, and
# mounted as an installation's SOFTWARE. Crashes land in
# build/fuzz-hives/crashes/; turn each into a regression test.
#
#   bash scripts/fuzz-hives.sh [SECONDS]
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-600}
fuzz_dir=$repo/build/fuzz-hives

setup
cmake -S "$repo" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DREFCHECK_FUZZ=ON >/dev/null
cmake --build "$fuzz_dir" -j "$jobs" --target hive_fuzzer hive_fuzz_seeds

corpus=$fuzz_dir/corpus
mkdir -p "$corpus" "$fuzz_dir/crashes"
"$fuzz_dir/hive_fuzz_seeds" "$corpus"

log "fuzzing the hive loader for $seconds s"
cd "$fuzz_dir"
# The loader reads each file in a child process first; a small quarantine
# keeps the process small, so that each fork is quick.
ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16 UBSAN_OPTIONS=print_stacktrace=1 \
  ./hive_fuzzer -max_total_time="$seconds" -max_len=131072 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$fuzz_dir/crashes/" -print_final_stats=1 "$corpus"
