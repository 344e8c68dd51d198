#!/usr/bin/env bash
# Benchmark (not a test) of the offline hive reading on the largest hive the
# tests make (tests/platform/offline/hive_bench.cpp): opening a SOFTWARE hive
# of hundreds of thousands of keys with its trial read, reading it through
# the loader, and refcheck-image's scan of the places that read it, each
# against one plain hivex walk of the same hive. Builds hive_bench without
# sanitizers in build/image; the installation it makes is kept in
# build/bench-hives for the next run.
# Usage: bash scripts/bench-hives.sh [KEYS] [TURNS]   (300000 keys, 5 turns)
set -euo pipefail
source "$(dirname "$0")/common.sh"
keys=${1:-300000}
turns=${2:-5}

build_image >/dev/null
cmake --build "$image_dir" -j "$jobs" --target hive_bench >/dev/null
mkdir -p "$repo/build/bench-hives"
"$image_dir/hive_bench" "$repo/build/bench-hives" "$keys" "$turns"
