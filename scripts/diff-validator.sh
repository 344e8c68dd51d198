#!/usr/bin/env bash
# Differential run of the reference validator: the answers of an earlier
# commit (default: where this branch left main) against those of the working tree, on the test
# platform's machine, for
#   - every input of the fuzzer's corpus (build/fuzz-validator/corpus; when
#     there is none yet, scripts/fuzz-validator.sh makes one first), and
#   - COUNT texts made from path-like pieces (default 20000, seed 18), each
#     under several modes, some of them up to 32767 characters long, and
#   - the machine's program files and a gone neighbour of each, quoted in the
#     ways hosts quote them, with the tails of real command lines.
# Both libraries are built from their own sources (the earlier one from
# `git archive`, into build/diff-validator/) without sanitizers, and linked
# with the same answers program, tests/pathcheck/validator_answers.cpp, and
# today's test platform. Every answer that differs is counted by its kind,
# and the script fails unless ALLOW names the kind of all of them:
#
#   quoted-gone  a text that begins with a double quote, or a rundll32 line
#                whose first argument does, went from 1 to 0, its quoted part
#                alone answers 0 and the machine holds no file or folder
#                there: a gone quoted program or DLL, judged at last
#
# Any other difference is "unexplained" and printed in full.
#
#   [ALLOW=quoted-gone] bash scripts/diff-validator.sh [REF] [COUNT] [FUZZ_SECONDS]
set -euo pipefail
source "$(dirname "$0")/common.sh"
ref=${1:-$(git -C "$repo" merge-base HEAD main)}
count=${2:-20000}
fuzz_seconds=${3:-300}
seed=18
work=$repo/build/diff-validator
corpus=$repo/build/fuzz-validator/corpus

if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
  log "no fuzzer corpus yet: fuzzing for $fuzz_seconds s to make one"
  bash "$repo/scripts/fuzz-validator.sh" "$fuzz_seconds" >/dev/null
fi

# Builds the library of the tree in $1 into $2 and links the answers
# program against it as $2/validator_answers. Both sides link today's test
# platform, so that both answer from one model of the machine. The shim gives
# an earlier library what the seam of today has not: the file kind asked
# without why a query failed, and the folder listing and clock of a library
# that listed a folder where a miss was slow (no clock runs and no listing
# succeeds, so such a library asks every prefix too).
build_side() {
  local tree=$1 out=$2
  cmake -S "$tree" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREFCHECK_SANITIZE=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$out" -j "$jobs" --target refcheck_core >/dev/null
  cat >"$out/earlier_seam.cpp" <<'SHIM'
#include <cstdint>
namespace platform {
uint32_t GetFileAttributes(const char16_t* path, long* error);
uint32_t GetFileAttributes(const char16_t* path) {
  long error = 0;
  return GetFileAttributes(path, &error);
}
bool ListFolder(const char16_t*, bool (*)(void*, const char16_t*, const char16_t*), void*) {
  return false;
}
bool ListFolder(const char16_t*, void (*)(void*, const char16_t*, const char16_t*), void*) {
  return false;
}
uint64_t MonotonicMicroseconds() { return 0; }
}  // namespace platform
SHIM
  clang++ -std=c++20 -O2 -I"$repo/src" -I"$repo/include" -I"$repo/tests" \
    "$repo/tests/pathcheck/validator_answers.cpp" "$repo/tests/support/test_platform.cpp" \
    "$repo/tests/support/reference_machine.cpp" "$out/earlier_seam.cpp" "$out/librefcheck_core.a" \
    -lpthread -o "$out/validator_answers"
}

rm -rf "$work/old-src"
mkdir -p "$work/old-src"
git -C "$repo" archive "$ref" | tar -x -C "$work/old-src"
# The archive's files carry the commit's time, older than what an earlier run
# built from another commit: that build would look up to date. Kept only for
# the same commit.
commit=$(git -C "$repo" rev-parse "$ref^{commit}")
if [ "$(cat "$work/old/.commit" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$work/old"
  mkdir -p "$work/old"
  echo "$commit" >"$work/old/.commit"
fi
log "building the validator of $ref ($(git -C "$repo" rev-parse --short "$ref")) and of the working tree"
build_side "$work/old-src" "$work/old"
build_side "$repo" "$work/new"

answers() {
  local side=$1
  find "$corpus" -type f -print0 | LC_ALL=C sort -z | xargs -0 "$work/$side/validator_answers"
  "$work/$side/validator_answers" --random "$count" "$seed"
  "$work/$side/validator_answers" --quoted
}
log "answers of $ref"
start=$(date +%s)
answers old >"$work/old.txt"
log "answers of the working tree ($(( $(date +%s) - start )) s for the earlier side)"
answers new >"$work/new.txt"

lines=$(wc -l <"$work/old.txt")
inputs=$(find "$corpus" -type f | wc -l)
if cmp -s "$work/old.txt" "$work/new.txt"; then
  echo "same answers: $lines (corpus inputs: $inputs; random texts: $count, seed $seed)"
  exit 0
fi
# Line by line (both sides answer the same inputs in the same order): the
# kind of each difference (mode, answer, length, hash, quoted part, text).
status=0
rm -f "$work/changed.txt"
paste -d '\n' "$work/old.txt" "$work/new.txt" | awk -v allow="${ALLOW:-}" -v forms="$work/changed.txt" '
  NR % 2 == 1 { old = $0; next }
  $0 == old { same++; next }
  {
    split(old, o, " "); split($0, n, " ")
    sameInput = o[1] == n[1] && o[3] == n[3] && o[4] == n[4] && o[5] == n[5]
    if (sameInput && o[2] == 1 && n[2] == 0 && n[5] == "q00") {
      kind = "quoted-gone"
      print substr($0, index($0, " q00 ") + 5) >forms
    } else {
      kind = "unexplained"
      if (shown++ < 40) print "unexplained:\n  before " old "\n  after  " $0
    }
    count[kind]++
  }
  END {
    printf "same answers: %d\n", same
    bad = 0
    for (k in count) {
      printf "changed (%s): %d\n", k, count[k]
      if (k != allow) bad = 1
    }
    exit bad
  }
' || status=1
if [ -s "$work/changed.txt" ]; then
  echo "quoted-gone: $(sort -u "$work/changed.txt" | wc -l) distinct texts; the first 20 by sort order, with the number of modes:"
  sort "$work/changed.txt" | uniq -c | awk 'NR <= 20'
fi
rm -f "$work/changed.txt"
echo "corpus inputs: $inputs; random texts: $count, seed $seed; lines: $lines"
exit $status
