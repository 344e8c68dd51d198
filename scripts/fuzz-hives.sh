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

setup
build_fuzzer fuzz-hives hive_fuzzer hive_fuzz_seeds
"$fuzz_dir/hive_fuzz_seeds" "$corpus"

log "fuzzing the hive loader for $seconds s"
# The loader reads each file in a child process first; a small quarantine
# keeps the process small, so that each fork is quick.
ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16 UBSAN_OPTIONS=print_stacktrace=1 \
  run_fuzzer hive_fuzzer "$seconds" 131072 -rss_limit_mb=2048
