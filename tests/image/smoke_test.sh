#!/usr/bin/env bash
# The release build of refcheck-image (scripts/test.sh runs this with its
# build folder): an image of nothing but folders (no hives, which it reports
# missing) opens, and texts are judged with the documented exit status. The
# native tests run the same code under the sanitizers; this shows that the
# binary users get is whole.
set -euo pipefail
build=$1
image=$(mktemp -d)
errors=$(mktemp)
trap 'rm -rf "$image" "$errors"' EXIT
mkdir -p "$image/Windows/System32/config" "$image/Windows/SysWOW64" "$image/Program Files/Acme"
: >"$image/Program Files/Acme/acme.exe"

set +e
out=$("$build/refcheck-image" check --image "$image" 'C:\Program Files\Acme\acme.exe' 'C:\Program Files\Acme\gone.exe' 2>"$errors")
status=$?
set -e
expected=$'found  C:\\Program Files\\Acme\\acme.exe\nmissing  C:\\Program Files\\Acme\\gone.exe'
if [ "$out" != "$expected" ] || [ "$status" != 1 ]; then
  echo "refcheck-image check gave status $status and:"; echo "$out"; cat "$errors"; exit 1
fi
# Both machine hives are missing, and say so.
if [ "$(grep -c ': missing$' "$errors")" != 2 ]; then
  echo "expected two missing hives on standard error:"; cat "$errors"; exit 1
fi
echo "refcheck-image smoke test passed"
