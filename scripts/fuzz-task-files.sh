#!/usr/bin/env bash
# Builds the libFuzzer target over task definition files and cmd.exe lines
# (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) in its own
# build directory and runs it for N seconds (default 600), starting from
# seeds written here. Crashes land in build/fuzz-task-files/crashes/; turn
# each into a regression test in tests/host/places/.
#
#   bash scripts/fuzz-task-files.sh [SECONDS]
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-600}

build_fuzzer fuzz-task-files task_file_fuzzer
# Seeds: a task as the Task Scheduler writes it (UTF-16 with a mark), the
# same in UTF-8 with a comment before the root as other tools write it, and
# the constructs the reader passes over.
task='<?xml version="1.0" encoding="UTF-16"?>
<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">
  <Settings><Enabled>false</Enabled></Settings>
  <Actions Context="Author">
    <Exec><Command>"C:\Program Files\Acme\a.exe"</Command><Arguments>/x &amp; &#x41;</Arguments>
      <WorkingDirectory>%ProgramData%\Acme</WorkingDirectory></Exec>
    <ComHandler><ClassId>{11111111-2222-3333-4444-555555555555}</ClassId><Data><![CDATA[x]]></Data></ComHandler>
  </Actions>
</Task>'
{ printf '\xff\xfe'; printf '%s' "$task" | iconv -f UTF-8 -t UTF-16LE; } >"$corpus/seed-utf16"
{ printf '\xef\xbb\xbf<!-- tool -->\n'; printf '%s' "$task"; } >"$corpus/seed-utf8"
printf '<!DOCTYPE Task [ <!ELEMENT Task ANY> <!-- ] --> ]><t:Task xmlns:t="x"><t:Actions/></t:Task>' >"$corpus/seed-doctype"
printf '@echo off & "C:\\x\\init.cmd" >nul 2>&1 || call C:\\x\\a.bat ^& (x)' | iconv -f UTF-8 -t UTF-16LE >"$corpus/seed-cmd"

log "fuzzing task files and cmd.exe lines for $seconds s"
run_fuzzer task_file_fuzzer "$seconds" 8192 -rss_limit_mb=1024
