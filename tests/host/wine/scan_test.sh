#!/usr/bin/env bash
# A scan of the Wine prefix named by WINEPREFIX, seen from outside:
#   1. without the planted references it reports nothing but the findings
#      that known_findings.txt lists and docs/places-and-checks.md explains;
#   2. with them it reports each planted broken reference and passes over the
#      planted one that exists;
#   3. it changes nothing: a `wine reg export` of every root, a listing of
#      drive_c (sizes, times, modes) and the bytes of every shortcut and task
#      file are the same before and after the scans.
# Arguments: the folder of refcheck.exe, the planted-references script.
set -uo pipefail
bin=$1
plant=$2
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?}"
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'bash "$plant" remove; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scan() { (cd "$bin" && wine refcheck.exe scan "$@" </dev/null); }

# Every root as `reg export` writes it, and every file and folder of drive_c
# with its size, modification time and mode. Nothing is filtered out: a scan
# must not touch anything.
snapshot() {
  local out=$1
  mkdir -p "$out"
  for root in HKLM HKCU HKCR HKU HKCC; do
    wine reg export "$root" "Z:${out//\//\\}\\$root.reg" /y </dev/null >/dev/null 2>&1 ||
      fail "reg export $root"
    # Two empty exports would compare equal and prove nothing.
    [ -s "$out/$root.reg" ] || fail "reg export $root wrote nothing"
  done
  [ "$(find "$WINEPREFIX/drive_c" -maxdepth 2 | wc -l)" -gt 10 ] || fail "drive_c is all but empty"
  (cd "$WINEPREFIX/drive_c" && find . -printf '%p %s %T@ %m\n' | LC_ALL=C sort) >"$out/drive_c.txt"
  # The files the scan opens itself: every shortcut, every file of a Startup
  # folder and of the Tasks folders, by their bytes (links not followed).
  (cd "$WINEPREFIX/drive_c" &&
    find . -type f \( -iname '*.lnk' -o -ipath '*/startup/*' -o -ipath '*/windows/system32/tasks/*' \
      -o -ipath '*/windows/syswow64/tasks/*' \) -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum) >"$out/opened.txt"
  if [ -n "$opened_expected" ] && ! [ -s "$out/opened.txt" ]; then fail "no shortcut or task file to compare"; fi
}
opened_expected=''
summary_pattern='^[0-9]+ missing(, [0-9]+ class(es)? not registered)?; checked [0-9]+ values.*values/s\)$'

# The findings of a CSV scan (without --all every record is one) as
# "key,value_name" lines. Key and value name come before the text, so a
# comma inside a quoted text cannot shift them; the planted keys and names
# hold no comma or quote.
findings() { awk -F, 'NR > 1 { print $2 "," $3 }' "$1" | sort -u; }

# 1. The prefix as Wine made it.
bash "$plant" remove
scan --csv >"$work/fresh.csv" 2>"$work/fresh.err"
status=$?
findings "$work/fresh.csv" | grep -v -x -F -f <(grep -v '^#' "$here/known_findings.txt") >"$work/unexplained.txt"
if [ -s "$work/unexplained.txt" ]; then
  fail "findings on the prefix as Wine made it:"
  grep -F -f "$work/unexplained.txt" "$work/fresh.csv" | sed 's/^/    /'
fi
# With --csv standard error holds the summary line and nothing else: on a
# fresh prefix every key and value can be read.
if [ "$(wc -l <"$work/fresh.err")" -ne 1 ] ||
  ! grep -q -E "$summary_pattern" "$work/fresh.err"; then
  fail "scan --csv wrote more than its summary to standard error:"
  sed 's/^/    /' "$work/fresh.err"
fi
expected_status=0
[ -n "$(findings "$work/fresh.csv")" ] && expected_status=1
[ $status -eq $expected_status ] || fail "exit status $status on the fresh prefix, expected $expected_status"

# 2. With the planted references, and 3. nothing changed meanwhile.
bash "$plant" plant
opened_expected=yes
snapshot "$work/before"
scan --csv >"$work/planted.csv" 2>/dev/null
status=$?
scan --all --csv >"$work/all.csv" 2>/dev/null
scan >"$work/plain.txt" 2>/dev/null
snapshot "$work/after"

[ $status -eq 1 ] || fail "exit status $status with planted references, expected 1"
while IFS= read -r expected; do
  findings "$work/planted.csv" | grep -q -x -F "$expected" || fail "planted reference not reported: $expected"
done < <(bash "$plant" expect)
if grep -q 'RefcheckPlantedPresent' "$work/planted.csv"; then
  fail "the planted DisplayIcon that exists was reported:"
  grep 'RefcheckPlantedPresent' "$work/planted.csv" | sed 's/^/    /'
fi
grep -q 'RefcheckPlantedPresent,DisplayIcon,.*,found,' "$work/all.csv" ||
  fail "scan --all does not show the planted DisplayIcon as found"
# Wine's 64-bit drivers live in the native system32 only: under WOW64 they
# come out found through the Sysnative check; without WOW64 it never runs.
if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
  grep -q ',found,sysnative,' "$work/all.csv" || fail "no value found through the Sysnative check"
elif grep -q ',sysnative,' "$work/all.csv"; then
  fail "the Sysnative check ran without WOW64"
fi
# Nothing but the planted ones came on top of the fresh prefix's findings.
extra=$(comm -13 <(findings "$work/fresh.csv") <(findings "$work/planted.csv") |
  grep -v -x -F -f <(bash "$plant" expect))
[ -z "$extra" ] || fail "unexpected findings with the planted references: $extra"

summary=$(tail -n 1 "$work/plain.txt")
[[ $summary =~ $summary_pattern ]] ||
  fail "no summary line with the count and the rate: $summary"
echo "scan: $summary"

for file in HKLM.reg HKCU.reg HKCR.reg HKU.reg HKCC.reg drive_c.txt opened.txt; do
  if ! cmp -s "$work/before/$file" "$work/after/$file"; then
    fail "the scans changed $file:"
    diff <(iconv -f UTF-16LE -t UTF-8 "$work/before/$file" 2>/dev/null || cat "$work/before/$file") \
         <(iconv -f UTF-16LE -t UTF-8 "$work/after/$file" 2>/dev/null || cat "$work/after/$file") | head -20 | sed 's/^/    /'
  fi
done

[ $failures -eq 0 ] && echo "scan test passed" || echo "$failures failed"
[ $failures -eq 0 ]
