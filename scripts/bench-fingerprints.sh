#!/usr/bin/env bash
# Benchmark (not a test): both fingerprints over the executables of the
# 64-bit Wine prefix (system32 and syswow64), beside SHA-256 of the same files
# whole with sha256sum, in one run, with the ratio and the bytes each
# fingerprint reads. Optimised native build without sanitizers, warm page
# cache for both sides.
#
#   bash scripts/bench-fingerprints.sh [ROUNDS]     (default 3)
set -euo pipefail
source "$(dirname "$0")/common.sh"
rounds=${1:-3}
bench_dir=$repo/build/bench

cmake -S "$repo" -B "$bench_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREFCHECK_SANITIZE=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$bench_dir" -j 2 --target fingerprint_bench >/dev/null

make_prefix win64
list=$(mktemp)
trap 'rm -f "$list"' EXIT
find "$wine_root/win64/drive_c/windows/system32" "$wine_root/win64/drive_c/windows/syswow64" -maxdepth 1 \
  -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.sys' -o -iname '*.drv' -o -iname '*.ocx' \
  -o -iname '*.cpl' \) | LC_ALL=C grep -E '^[ -~]+$' | LC_ALL=C sort >"$list"
files=$(wc -l <"$list")
bytes=$(xargs -d '\n' cat <"$list" | wc -c)
xargs -d '\n' cat <"$list" >/dev/null  # warm the page cache

start=$(date +%s.%N)
for ((r = 0; r < rounds; r++)); do xargs -d '\n' sha256sum <"$list" >/dev/null; done
end=$(date +%s.%N)
calc() { awk "BEGIN { print $* }"; }
sha_seconds=$(calc "$end - $start")

out=$("$bench_dir/fingerprint_bench" "$list" "$rounds")
echo "$out" | grep -v '^checksum_of_results'

field() { echo "$out" | awk -v k="$1" -v f="$2" '$1 == k { for (i = 2; i < NF; i++) if ($i == f) print $(i + 1) }'; }
exe_rate=$(field executable_fingerprint per_second)
entry_rate=$(field entry_point_fingerprint per_second)
sha_rate=$(calc "$files * $rounds / $sha_seconds")
printf 'files %d, %.1f MiB in all, %d rounds\n' "$files" "$(calc "$bytes / 1048576")" "$rounds"
printf '%-26s %12s %10s %16s\n' "" "files/s" "vs sha256" "bytes read/file"
printf '%-26s %12.0f %9.2fx %16.0f\n' "sha256sum (whole file)" "$sha_rate" 1 "$(calc "$bytes / $files")"
printf '%-26s %12.0f %9.2fx %16.0f\n' "GetExecutableFingerprint" "$exe_rate" "$(calc "$exe_rate / $sha_rate")" \
  "$(field executable_fingerprint bytes_read_per_call)"
printf '%-26s %12.0f %9.2fx %16.0f\n' "GetEntryPointFingerprint" "$entry_rate" "$(calc "$entry_rate / $sha_rate")" \
  "$(field entry_point_fingerprint bytes_read_per_call)"
