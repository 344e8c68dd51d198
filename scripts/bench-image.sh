#!/usr/bin/env bash
# The offline scan against the online one: in each Wine prefix (as Wine made
# it), refcheck.exe scan under Wine and refcheck-image scan on an image made
# of that prefix (drive_c as hard links, the hives from wine-reg-to-hives),
# in turn, the fastest of several turns kept. Both scan the same keys with
# the same code and give the same report (tests/image/wine/
# online_offline_test.sh); what differs is the platform below them: the
# Win32 registry and file system through Wine, or hive files read by hivex
# and a mounted tree. Prints one table per prefix (GitHub markdown, ready for
# docs/performance.md): the scan's own time and values per second as its summary gives
# them, the whole run of the program (start, the image opened, the report),
# and each against the online scan, measured side by side in one run.
# Usage: bash scripts/bench-image.sh [TURNS]   (7 by default)
# Run it on an otherwise quiet machine: the figures are ratios measured side
# by side, but a busy core still blurs them.
set -euo pipefail
source "$(dirname "$0")/common.sh"
turns=${1:-7}

build_image >/dev/null
build_windows >/dev/null
# A wineserver already running (another script's) is kept.
start_wineservers || true

# field NAME FILE: a number of the JSON summary.
field() { grep -o "\"$1\":[-+.0-9eE]*" "$2" | tail -n 1 | cut -d: -f2; }
now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }

for name in win64 win32; do
  prefix=$wine_root/$name
  work=$(mktemp -d "$wine_root/bench-image.XXXXXX")
  cp -al "$prefix/drive_c" "$work/image"
  find "$work/image" -maxdepth 6 \( -iname SOFTWARE -o -iname SYSTEM -o -iname NTUSER.DAT -o -iname UsrClass.dat \) \
    -type f -delete
  "$image_dir/wine-reg-to-hives" "$prefix" --image "$work/image"
  log "offline scan against the online one, $name prefix, $turns turns"
  best_on_scan= best_on_run= best_off_scan= best_off_run=
  for _ in $(seq 1 "$turns"); do
    t0=$(now_ms)
    (cd "$windows_dir/bin" && WINEPREFIX=$prefix wine refcheck.exe scan --json </dev/null >"$work/online.json") || true
    t1=$(now_ms)
    "$image_dir/refcheck-image" scan --json --image "$work/image" </dev/null >"$work/offline.json" || true
    t2=$(now_ms)
    best_on_run=$(min "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" "$best_on_run")
    best_off_run=$(min "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')" "$best_off_run")
    best_on_scan=$(min "$(awk -v s="$(field seconds "$work/online.json")" 'BEGIN { print s * 1000 }')" "$best_on_scan")
    best_off_scan=$(min "$(awk -v s="$(field seconds "$work/offline.json")" 'BEGIN { print s * 1000 }')" "$best_off_scan")
  done
  values_on=$(field values_checked "$work/online.json")
  values_off=$(field values_checked "$work/offline.json")
  [ "$values_on" = "$values_off" ] || echo "warning: online checked $values_on values, offline $values_off" >&2
  echo
  echo "$name prefix ($values_on values; fastest of $turns turns):"
  echo
  echo "| | scan ms | values/s | scan against online | whole run ms | whole run against online |"
  echo "|---|---:|---:|---:|---:|---:|"
  awk -v v="$values_on" -v os="$best_on_scan" -v or="$best_on_run" -v fs="$best_off_scan" -v fr="$best_off_run" 'BEGIN {
    printf "| refcheck.exe scan (under Wine) | %.1f | %d | 1.00x | %.1f | 1.00x |\n", os, v / (os / 1000), or
    printf "| refcheck-image scan (offline) | %.1f | %d | %.2fx | %.1f | %.2fx |\n", fs, v / (fs / 1000), fs / os, fr, fr / or
  }'
  rm -rf "$work"
done
