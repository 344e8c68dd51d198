#!/usr/bin/env bash
# The same installation judged twice: online, by refcheck.exe under Wine in
# the prefix named by WINEPREFIX, and offline, by refcheck-image on an image
# made of that prefix (a copy of its drive_c, and hive files that
# wine-reg-to-hives builds from its registry files). With the planted
# references in place (planted-references.sh: broken ones and ones that
# exist, among them shortcuts to targets outside the ANSI code page, one in a
# subfolder of Startup, and files of the system folders that only one of
# them holds), every output must be the same bytes in both programs: scan in
# each format, --all, one view, --library-only, and check of a list of
# texts, with the same exit status. The image maps the prefix's other drive
# letters as its dosdevices do (Wine's Z: is this machine's root, where the
# prefix's fonts lie), and its folder places (shortcut folders, the native
# Tasks folder) are read from the image's files: the planted shortcut and
# Startup file, and the planted task.
#
# The one thing normalised is the time a scan took and the rate it gives
# (the summary's "in 0.71 s (1750 values/s)", JSON's "seconds" and
# "values_per_second"): a measurement, which differs from run to run and
# between the two programs by nature, and the program a JSON head names
# with its version ("program", "program_version"). Nothing else is.
#
# Arguments: the folder of refcheck.exe, the folder of refcheck-image and
# wine-reg-to-hives (the release build of scripts/test.sh), the planting
# script.
set -uo pipefail
bin=$1
image_bin=$2
plant=$3
: "${WINEPREFIX:?}"
export WINEDEBUG=-all
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in refcheck-image wine-reg-to-hives; do
  if [ ! -x "$image_bin/$tool" ]; then
    echo "FAIL: no $image_bin/$tool (scripts/test.sh builds it before the Windows build)"
    exit 1
  fi
done
# The image lies beside the prefix, on the same file system, so that drive_c
# is copied as hard links: nothing is written to those files (the hives are
# new files, and refcheck-image only reads).
work=$(mktemp -d "$(dirname "$WINEPREFIX")/online-offline.XXXXXX")
marker_key='Software\RefcheckOnlineOfflineMarker'
marker="run-$$-$(date +%s%N)"
reg() { wine reg "$@" </dev/null >/dev/null 2>&1; }
# Names as only Windows reads them, which offline must read the same: a
# folder named with trailing dots on the way (Windows drops one).
names_dir="$WINEPREFIX/drive_c/RefcheckNames"
names_run='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
trap 'bash "$plant" remove; reg delete "$names_run" /v RefcheckDotFound /f; reg delete "$names_run" /v RefcheckDotGone /f
  rm -rf "$names_dir"; reg delete "HKCU\\$marker_key" /f; reg delete "HKLM\\$marker_key" /f; rm -rf "$work"' EXIT

bash "$plant" plant
mkdir -p "$names_dir/ZiDot" "$names_dir/ZiShort Tools"
cp "$WINEPREFIX/drive_c/windows/system32/notepad.exe" "$names_dir/ZiShort Tools/ZiShortTool.exe"
cp "$WINEPREFIX/drive_c/windows/system32/notepad.exe" "$names_dir/ZiDot/zidot.exe"
reg add "$names_run" /v RefcheckDotFound /d 'C:\RefcheckNames\ZiDot.\zidot.exe /min' /f
reg add "$names_run" /v RefcheckDotGone /d 'C:\RefcheckNames\ZiDot..\zidot.exe /min' /f
# The hives are built from the prefix's registry files, which the
# wineserver writes some 30 seconds after a change. A marker of this run,
# in a key no place reads, is the last change before the scans: once the
# files hold it, they hold everything the online scans read (also what
# earlier tests changed and changed back).
reg add "HKCU\\$marker_key" /v Run /d "$marker" /f
reg add "HKLM\\$marker_key" /v Run /d "$marker" /f
saved=
for _ in $(seq 1 120); do
  if grep -q -F "$marker" "$WINEPREFIX/user.reg" && grep -q -F "$marker" "$WINEPREFIX/system.reg"; then
    saved=yes
    break
  fi
  sleep 1
done
[ -n "$saved" ] || { echo "FAIL: the wineserver did not save the registry in two minutes"; exit 1; }

cp -al "$WINEPREFIX/drive_c" "$work/image" || { echo "FAIL: cannot copy drive_c"; exit 1; }
# Never write through a link into the prefix: the hive files are made anew.
find "$work/image" -maxdepth 6 \( -iname SOFTWARE -o -iname SYSTEM -o -iname NTUSER.DAT -o -iname UsrClass.dat \) \
  -type f -delete
"$image_bin/wine-reg-to-hives" "$WINEPREFIX" --image "$work/image" || { echo "FAIL: wine-reg-to-hives"; exit 1; }

# The prefix's other drives, as its dosdevices map them (Wine's Z: is this
# machine's root, where the fonts the prefix lists lie): the image maps the
# same letters to the same folders, so that it is the same installation.
drives=()
for device in "$WINEPREFIX"/dosdevices/?:; do
  letter=$(basename "$device")
  letter=${letter%:}
  [ "$letter" = c ] && continue
  target=$(readlink -f "$device") && [ -d "$target" ] && drives+=(--drive "${letter^^}=$target")
done

normalise() {
  sed -E -e 's/ in [0-9]+\.[0-9]+ s \([0-9]+ values\/s\)$/ in T s (R values\/s)/' \
    -e 's/"seconds":[-+.0-9eE]+/"seconds":T/' -e 's/"values_per_second":[-+.0-9eE]+/"values_per_second":R/' \
    -e 's/"program":"[^"]*","program_version":"[^"]*"/"program":P,"program_version":V/'
}

# The texts of check: the planted ones, and texts of the kinds the
# registry holds, found, missing and not judged. None names a drive other
# than C:, by design the one place where the two may answer differently: a
# drive the image does not map is not judged offline, where the running
# machine looks (and finds Wine's Z:, or no E: at all).
cat >"$work/texts.txt" <<'EOF'
"C:\RefcheckPlanted\deleted program\deleted.exe" /background
C:\RefcheckPlanted\missing.exe
C:\Program Files (x86)\RefcheckPlanted\present.exe,0
C:\Program Files\RefcheckPlanted\present.exe,0
C:\windows\system32\notepad.exe
%SystemRoot%\system32\gone-refcheck.dll
C:\windows\system32\rundll32.exe shell32.dll,Control_RunDLL
rundll32.exe gone-refcheck.dll,Run
"%ProgramFiles%\Internet Explorer\iexplore.exe" -nohome
%ProgramW6432%\Internet Explorer\iexplore.exe
C:\windows\Sysnative\winebrowser.exe
winebrowser "%1"
C:\RefcheckNames\ZiDot.\zidot.exe
C:\RefcheckNames\ZiDot..\zidot.exe
C:\RefcheckNames\ZiDot .\zidot.exe
C:\RefcheckNames\ZiDot\zidot.exe. .
"C:\RefcheckNames\ZiDot.\zidot.exe" /min
\\server\share\tool.exe
http://example.com/
"%1" %*
EOF

# compare NAME INPUT ARGUMENTS...: both programs with the same arguments
# and INPUT (a file) on standard input.
compare() {
  local name=$1 input=$2
  shift 2
  local online_status offline_status before=$failures
  (cd "$bin" && wine refcheck.exe "$@" <"$input") >"$work/$name.online.out" 2>"$work/$name.online.err"
  online_status=$?
  "$image_bin/refcheck-image" "$@" --image "$work/image" "${drives[@]}" <"$input" >"$work/$name.offline.out" 2>"$work/$name.offline.err"
  offline_status=$?
  [ "$online_status" = "$offline_status" ] ||
    fail "$name: exit status $online_status online, $offline_status offline"
  for stream in out err; do
    if ! cmp -s <(normalise <"$work/$name.online.$stream") <(normalise <"$work/$name.offline.$stream"); then
      fail "$name: standard $stream differs (online <, offline >):"
      diff <(normalise <"$work/$name.online.$stream") <(normalise <"$work/$name.offline.$stream") | head -20 |
        sed 's/^/    /'
    fi
  done
  [ -s "$work/$name.online.out" ] || fail "$name: nothing on standard output"
  [ "$failures" = "$before" ] &&
    echo "$name: status $online_status, $(wc -l <"$work/$name.online.out") lines, the same"
}

compare scan-text /dev/null scan
compare scan-all-text /dev/null scan --all
compare scan-csv /dev/null scan --all --csv
compare scan-json /dev/null scan --all --json
compare scan-one-view /dev/null scan --all --view 32 --place app-paths,uninstall,run
compare scan-library-only /dev/null scan --all --library-only --csv
compare scan-quiet /dev/null scan --quiet
compare list-places /dev/null scan --list-places
compare check "$work/texts.txt" check -
compare check-json "$work/texts.txt" check --json -

# A short (8.3) path as Wine makes them, from a hash of the long name: the
# image's files (hard links on this machine's file system) keep no short
# names, so offline such a path is never missing, and online it is found.
# `dir /x` gives each name's short one beside it.
short_name() {  # FOLDER NAME: NAME's short name in FOLDER (NAME itself when it has none)
  local listed
  listed=$(wine cmd /c dir /x "$1" </dev/null 2>/dev/null | tr -d '\r' |
    awk -v long="$2" 'substr($0, length($0) - length(long)) == " " long {
      n = split(substr($0, 1, length($0) - length(long)), field, " ")
      if (field[n] ~ /~/) print field[n]; exit }')
  echo "${listed:-$2}"
}
short_path='C:\'$(short_name 'C:\' RefcheckNames)'\'$(short_name 'C:\RefcheckNames' 'ZiShort Tools')
short_path=$short_path'\'$(short_name 'C:\RefcheckNames\ZiShort Tools' ZiShortTool.exe)
case $short_path in
  *'~'*'~'*'~'*) ;;
  *) fail "no short path from dir /x: $short_path" ;;
esac
printf '%s /min\n"%s" /min\n' "$short_path" "$short_path" >"$work/short.txt"
(cd "$bin" && wine refcheck.exe check --csv - <"$work/short.txt") >"$work/short.online.out" 2>/dev/null
"$image_bin/refcheck-image" check --csv --image "$work/image" "${drives[@]}" - <"$work/short.txt" \
  >"$work/short.offline.out" 2>/dev/null
[ "$(grep -c ',found,' "$work/short.online.out")" = 2 ] ||
  { fail "the short path $short_path is not found online:"; sed 's/^/    /' "$work/short.online.out"; }
[ "$(grep -c ',unconfirmed,' "$work/short.offline.out")" = 2 ] &&
  echo "short path $short_path: found online, unconfirmed offline" ||
  { fail "the short path $short_path is not unconfirmed offline:"; sed 's/^/    /' "$work/short.offline.out"; }

# The same outputs could be the same failure twice: the planted references
# must be in them as the scan test expects.
# Key and value name as "key,value_name" lines (grep -q would end the pipe
# early, and pipefail take awk's broken pipe for a failure).
awk -F, 'NR > 1 { print $2 "," $3 }' "$work/scan-csv.offline.out" >"$work/findings.txt"
while IFS= read -r expected; do
  grep -q -x -F "$expected" "$work/findings.txt" ||
    { fail "planted reference not in the offline scan: $expected"; grep -i refcheck "$work/scan-csv.offline.out" | sed 's/^/    /'; }
done < <(bash "$plant" expect)
grep -q 'RefcheckPlantedPresent,DisplayIcon,.*,found,' "$work/scan-csv.offline.out" ||
  fail "the planted DisplayIcon that exists is not found offline"
# Each planted reference with its verdict ("key,value_name verdict"), from
# the JSON: the broken ones missing, the ones that are there found.
jq -r '.results[] | "\(.key),\(.value_name) \(.verdict)"' "$work/scan-json.offline.out" >"$work/verdicts.txt" ||
  fail "the offline JSON does not read"
while IFS= read -r expected; do
  grep -q -x -F "$expected missing" "$work/verdicts.txt" || fail "planted reference not missing offline: $expected"
done < <(bash "$plant" expect)
while IFS= read -r present; do
  grep -q -x -F "$present found" "$work/verdicts.txt" ||
    { fail "planted reference that is there not found offline: $present"; grep -F "${present%%,*}" "$work/verdicts.txt" | sed 's/^/    /'; }
done < <(bash "$plant" present)
grep -q -x -F 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run,RefcheckDotFound found' "$work/verdicts.txt" ||
  fail "the program in a folder named with a trailing dot is not found offline"
grep -q -x -F 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run,RefcheckDotGone missing' "$work/verdicts.txt" ||
  fail "the program in a folder named with two trailing dots is not missing offline"

[ $failures -eq 0 ] && echo "online and offline outputs are the same" || echo "$failures failed"
[ $failures -eq 0 ]
