# Shared by the project's scripts: build directories, the two Wine prefixes
# and the wineservers that keep them warm. Source it; do not run it.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
native_dir=${REFCHECK_NATIVE_BUILD:-$repo/build/native}
windows_dir=${REFCHECK_WINDOWS_BUILD:-$repo/build/windows}
image_dir=${REFCHECK_IMAGE_BUILD:-$repo/build/image}
wine_root=$windows_dir/wine
export WINEDEBUG=-all

log() { echo "== $*" >&2; }

setup() { bash "$repo/scripts/setup.sh"; }

build_native() {
  log "native build (sanitizers) in $native_dir"
  cmake -S "$repo" -B "$native_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "$@" >/dev/null
  cmake --build "$native_dir" -j "$jobs"
}

# refcheck-image and wine-reg-to-hives as users run them: optimised, without
# the sanitizers (the native build tests the same code with them).
build_image() {
  log "refcheck-image (release, no sanitizers) in $image_dir"
  cmake -S "$repo" -B "$image_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREFCHECK_SANITIZE=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "$@" >/dev/null
  cmake --build "$image_dir" -j "$jobs" --target refcheck-image wine-reg-to-hives
}

configure_windows() {
  cmake -S "$repo" -B "$windows_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-i686.cmake" -DREFCHECK_IMAGE_BUILD="$image_dir" "$@" >/dev/null
}

build_windows() {
  log "Windows build (MinGW-w64 i686) in $windows_dir"
  configure_windows "$@"
  cmake --build "$windows_dir" -j "$jobs"
}

# refcheck.dll and refcheck.exe alone, without the test programs.
build_windows_programs() {
  log "refcheck.dll and refcheck.exe (MinGW-w64 i686) in $windows_dir"
  configure_windows "$@"
  cmake --build "$windows_dir" -j "$jobs" --target refcheck refcheck_host
}

# Creates a prefix on first use: win32 is plain 32-bit Windows, win64 runs the
# 32-bit DLL under WOW64.
make_prefix() {
  local name=$1 prefix=$wine_root/$1
  if [ ! -f "$prefix/system.reg" ]; then
    log "creating Wine prefix $name"
    mkdir -p "$prefix"
    if [ "$name" = win32 ]; then
      WINEARCH=win32 WINEPREFIX=$prefix wineboot -i >/dev/null 2>&1
    else
      WINEARCH=win64 WINEPREFIX=$prefix wineboot -i >/dev/null 2>&1
    fi
    WINEPREFIX=$prefix wineserver -w
  fi
}

# One persistent wineserver per prefix while tests run, so every test process
# starts in a fraction of a second. stop_wineservers ends them.
#
# The first Windows process in a prefix also starts Wine's background services
# (services.exe, winedevice.exe, ...), which live as long as the server and
# inherit that process's standard handles. Start them here with the handles on
# /dev/null: otherwise they inherit a test's output pipe and ctest waits for
# them forever.
start_wineservers() {
  for name in win32 win64; do
    make_prefix "$name"
    WINEPREFIX=$wine_root/$name wineserver -p
    WINEPREFIX=$wine_root/$name wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  done
  trap stop_wineservers EXIT
}

stop_wineservers() {
  for name in win32 win64; do
    [ -d "$wine_root/$name" ] && WINEPREFIX=$wine_root/$name wineserver -k 2>/dev/null || true
  done
}

# A libFuzzer build (clang, with AddressSanitizer and UndefinedBehaviorSanitizer)
# in build/NAME, its targets built; sets fuzz_dir and corpus (created, as is
# the folder crashes land in).
#   build_fuzzer NAME TARGET...
build_fuzzer() {
  fuzz_dir=$repo/build/$1
  shift
  cmake -S "$repo" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DREFCHECK_FUZZ=ON >/dev/null
  cmake --build "$fuzz_dir" -j "$jobs" --target "$@"
  corpus=$fuzz_dir/corpus
  mkdir -p "$corpus" "$fuzz_dir/crashes"
}

# Runs a fuzzer of build_fuzzer's folder on its corpus for SECONDS, findings
# into its crashes folder; the exit status is libFuzzer's (0: clean). Further
# arguments are libFuzzer's options; sanitizer options come from the caller's
# environment.
#   run_fuzzer TARGET SECONDS MAX_LEN [OPTION...]
run_fuzzer() {
  local target=$1 seconds=$2 max_len=$3
  shift 3
  (cd "$fuzz_dir" && "./$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 "$@" \
    -artifact_prefix="$fuzz_dir/crashes/" -print_final_stats=1 "$corpus")
}
