#!/usr/bin/env bash
# Builds the libFuzzer target over shortcuts read from their bytes (clang,
# with AddressSanitizer and UndefinedBehaviorSanitizer) in its own build
# directory and runs it for N seconds (default 600), starting from seeds
# written here: the shortcut planted-references.sh writes, and one with an
# item list, LinkInfo with Unicode paths, strings and an environment block.
# Crashes land in build/fuzz-shortcuts/crashes/; turn each into a case of
# tests/host/places/shell_link_file_test.cpp.
#
#   bash scripts/fuzz-shortcuts.sh [SECONDS]
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-600}

build_fuzzer fuzz-shortcuts shell_link_fuzzer
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
header() {
  le32 0x4C
  printf '\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46'
  le32 "$1"; le32 0x20; printf '%.0s\x00' $(seq 24); le32 0; le32 0; le32 1; printf '%.0s\x00' $(seq 12)
}
utf16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE; }
counted() { le16 ${#1}; utf16 "$1"; }
# LinkInfo with the local path only, as the planting script writes it.
{
  header 0x02
  target='C:\Gone\deleted.exe'
  base=$((0x1C + 17)); suffix=$((base + ${#target} + 1))
  le32 $((suffix + 1)); le32 0x1C; le32 1; le32 0x1C; le32 $base; le32 0; le32 $suffix
  le32 17; le32 3; le32 0; le32 0x10; printf '\x00'; printf '%s\x00\x00' "$target"; le32 0
} >"$corpus/seed-linkinfo"
# An item list (My Computer, C:\, a folder with its long name), strings and
# an environment block.
{
  header $((0x01 | 0x04 | 0x10 | 0x20 | 0x80 | 0x200))
  le16 $((20 + 25 + 2 + 2))
  le16 20; printf '\x1F\x50\xE0\x4F\xD0\x20\xEA\x3A\x69\x10\xA2\xD8\x08\x00\x2B\x30\x30\x9D'
  le16 25; printf '\x2FC:\\'; printf '%.0s\x00' $(seq 19)
  le16 4; printf '\x31\x00'
  le16 0
  counted 'Acme'; counted 'C:\Work'; counted '/tray'
  le32 0x314; le32 0xA0000001; printf '%.0s\x00' $(seq 260)
  { utf16 '%ProgramFiles%\Acme\a.exe'; printf '%.0s\x00' $(seq 470); } | head -c 520
  le32 0
} >"$corpus/seed-items"

log "fuzzing shortcuts for $seconds s"
run_fuzzer shell_link_fuzzer "$seconds" 4096 -rss_limit_mb=1024
