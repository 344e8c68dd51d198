#!/usr/bin/env bash
# Builds the libFuzzer target over the validator (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) in its own build directory
# and runs it for N seconds (default 600), starting from seeds written here
# and the words of tests/pathcheck/validator_fuzzer.dict. Crashes land in
# build/fuzz-validator/crashes/; turn each into a regression test.
#
#   bash scripts/fuzz-validator.sh [SECONDS]
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-600}

build_fuzzer fuzz-validator validator_fuzzer
# Seeds: texts of every kind the cascade knows, each behind a mode byte
# (0x02: the export's options; 0x12: the same under WOW64; 0x06: with the
# argument walk; 0x08: network paths examined).
i=0
while IFS= read -r text; do
  for mode in '\x02' '\x12' '\x06' '\x08'; do
    printf "$mode%s" "$text" >"$corpus/seed-$i"
    i=$((i + 1))
  done
done <<'SEEDS'
c:\program files\app\app.exe /run
"c:\program files\app\missing.exe" /x
"c:\program files\app\filter.ax" /s
c:\tools\tool.exe c:\missing\data.txt
"c:\tools\tool.exe" "c:\missing dir\data.txt"
rundll32 shell32.dll,Control_RunDLL C:\Tools\panel.cpl,1
rundll32 missing.dll,Entry c:\some-file.txt
"rundll32.exe" missing.dll,a,b C:\data\a.txt
@%SystemRoot%\system32\shell32.dll,-21787
@rundll32 c:\tools\panel.cpl,Run
file:///c:/data/a.txt
res://shell32.dll/#2/#142
http://example.com/x
x86_microsoft, type=win32, version=6.0.0.0, token=abc
c:\missing\type=1\version=2.exe
c:\temp\*
c:\temp\*.tmp
c:\a.txt;c:\b.txt
\\server\share\app.exe
"\\server\share\tool.ax"
%windir%\notepad.exe
%ProgramFiles%\legacy\legacy.exe
c:\program files (x86)\x64\x64.exe
c:\windows\system32\wow64only.dll
registered.exe -x
sub\missing.dll
tools/tool.exe
c:missing.dll
SEEDS
# Long seeds, so that the length checks at 260 and 1039 characters are
# reached from the start rather than after the fuzzer has grown its inputs.
long_path=$(printf 'c:\\data\\%0300d.txt' 0)
printf '\x02%s' "$long_path" >"$corpus/seed-long-path"
printf '\x02c:\\tools\\tool.exe %s' "$(printf '%01100d' 0)" >"$corpus/seed-long-arguments"
printf '\x02rundll32 %s' "$(printf 'x.dll,y %.0s' $(seq 150))" >"$corpus/seed-long-rundll32"

# Memory: AddressSanitizer keeps freed memory in quarantine (256 MB of it by
# default) to catch a use after free, and each size class of its allocator
# keeps the most it ever held. As the inputs grow longer, ever more classes
# fill up: a 10-minute run climbed past 1 GB (with the quarantine off it stays
# near 70 MB). 16 MB still holds the frees of many runs; a 10-minute run then
# peaks at about 300 MB, and runs faster (less recycling and paging).
#
# Length: inputs past 2200 bytes (2199 characters, or 1099 as UTF-16) reach no
# length check of the validator that shorter ones miss (260, 1039, 2048 after
# expansion) and cost the most; with this cap a 10-minute run executed 37 %
# more inputs and reached the same coverage.
log "fuzzing the validator for $seconds s"
ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=16 UBSAN_OPTIONS=print_stacktrace=1 \
  run_fuzzer validator_fuzzer "$seconds" 2200 -len_control=20 -rss_limit_mb=2048 \
  -dict="$repo/tests/pathcheck/validator_fuzzer.dict"
