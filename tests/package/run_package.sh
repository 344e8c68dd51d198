#!/usr/bin/env bash
# Runs what build_hosts.sh built and the unpacked refcheck.exe, under Wine in
# the prefix that WINEPREFIX names.
#
#   run_package.sh UNPACKED_FOLDER HOSTS_FOLDER VERSION
set -euo pipefail
top=$1 hosts=$2 version=$3
passed=0 failed=0
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

# refcheck.exe from the unpacked folder: its version and that of the DLL
# beside it, which it loaded from there.
bin_windows=$(winepath -w "$top/bin" 2>/dev/null)
out=$(cd "$top/bin" && wine ./refcheck.exe --version </dev/null 2>&1 | tr -d '\r') || true
expected="refcheck $version
refcheck.dll $version ($bin_windows\\refcheck.dll)"
if [ "$out" = "$expected" ]; then passed=$((passed + 1)); else fail "refcheck.exe --version said: $out"; fi

# It works: exit status 0 for a folder that exists, 1 for a missing file.
status=0
(cd "$top/bin" && wine ./refcheck.exe check 'C:\windows' </dev/null >/dev/null 2>&1) || status=$?
if [ $status -eq 0 ]; then passed=$((passed + 1)); else fail "refcheck.exe check C:\\windows: status $status"; fi
status=0
(cd "$top/bin" && wine ./refcheck.exe check 'C:\refcheck-package-missing\gone.exe' </dev/null >/dev/null 2>&1) ||
  status=$?
if [ $status -eq 1 ]; then passed=$((passed + 1)); else fail "refcheck.exe check on a missing file: status $status"; fi

for host in c/c_host.exe cxx/cxx_host.exe strict/strict_host.exe msvc/msvc_host_c.exe msvc/msvc_host_cpp.exe \
  msvc-by-hand/msvc_host.exe; do
  status=0
  out=$(cd "$hosts/$(dirname "$host")" && wine "./$(basename "$host")" </dev/null 2>&1 | tr -d '\r') || status=$?
  summary=$(tail -1 <<<"$out")
  if [ $status -eq 0 ] && [[ $summary =~ ^[1-9][0-9]*\ passed,\ 0\ failed$ ]]; then
    passed=$((passed + 1))
  else
    fail "$host (status $status):"
    sed 's/^/  /' <<<"$out"
  fi
done

# The README's example judges a Run entry whose program is not there.
status=0
out=$(cd "$hosts/example" && wine ./example.exe </dev/null 2>&1 | tr -d '\r') || status=$?
if [ $status -eq 1 ] && [ "$out" = 'missing: "C:\Program Files\Acme\agent.exe" /tray' ]; then
  passed=$((passed + 1))
else
  fail "the README's example (status $status): $out"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
