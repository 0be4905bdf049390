#!/usr/bin/env bash
# VaDiro: set up a Debian machine, build, and run.
#
#   ./run.sh demo    build and run the gallery: a window with a display, else PNGs in ./out/gallery
#   ./run.sh test    build with AddressSanitizer and UndefinedBehaviorSanitizer, run all tests
#   ./run.sh bench   build optimised and run the benchmarks
#   ./run.sh fuzz    build the fuzz targets with clang and run each one briefly
#
# Packages listed in setup/debian-packages.txt are installed when missing; nothing is
# installed or fetched when they are all present.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc)}

install_packages() {
    local list missing=()
    list=$(grep -vE '^\s*(#|$)' setup/debian-packages.txt)
    if [ "${1:-}" = fuzz ]; then list="$list clang libclang-rt-14-dev"; fi
    if [ "${1:-}" = bench ]; then list="$list $(grep -vE '^\s*(#|$)' setup/debian-packages-bench.txt)"; fi
    for p in $list; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

configure_and_build() { # dir, then extra cmake arguments
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

case "${1:-}" in
demo)
    install_packages
    configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
    shift
    # The gallery opens a window when a display is there; without one (a server, CI, a fresh
    # machine over ssh) it renders headless and prints the paths of its screenshots. The image
    # samples are built too: build/release/examples/samples/vadiro_samples.
    "$ROOT/build/release/examples/gallery/vadiro_gallery" --out "$ROOT/out/gallery" "$@"
    ;;
test)
    install_packages
    configure_and_build build/test -DCMAKE_BUILD_TYPE=Debug -DVADIRO_SANITIZE=ON
    # Leak checking stays on; a failing sanitizer check fails the test.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    # fontconfig keeps part of its parsed configuration for the life of the process.
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp}
    ctest --test-dir build/test --output-on-failure -j "$JOBS"
    ;;
bench)
    install_packages bench
    configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
    shift
    for b in build/release/bench/bench_*; do
        [ -x "$b" ] && "$b" "$@"
    done
    ;;
fuzz)
    install_packages fuzz
    configure_and_build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVADIRO_FUZZ=ON \
        -DVADIRO_BUILD_TESTS=OFF -DVADIRO_BUILD_BENCH=OFF -DVADIRO_BUILD_EXAMPLES=OFF
    for f in build/fuzz/fuzz/fuzz_*; do
        [ -x "$f" ] || continue
        corpus="build/fuzz/corpus/$(basename "$f")"
        mkdir -p "$corpus"
        seeds="fuzz/seeds/$(basename "$f")"
        "$f" -max_total_time="${FUZZ_SECONDS:-30}" -rss_limit_mb=2048 "$corpus" "$seeds"
    done
    ;;
*)
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
