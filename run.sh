#!/usr/bin/env bash
# VaDiro: set up a Debian machine, build, and run.
#
#   ./run.sh demo    build and run the gallery: a window with a display, else PNGs in ./out/gallery
#   ./run.sh test    build with AddressSanitizer and UndefinedBehaviorSanitizer, run all tests
#   ./run.sh bench   build optimised and run the benchmarks
#   ./run.sh fuzz    build the fuzz targets with clang and run each one briefly
#   ./run.sh setup   only install the Debian packages the others need
#
# Packages listed in setup/debian-packages.txt are installed when missing; nothing is
# installed or fetched when they are all present. JOBS sets the build's parallel jobs (default:
# the number of cores); VADIRO_WERROR=ON turns warnings into errors, as CI does.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc)}
WERROR=${VADIRO_WERROR:-OFF}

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

configure() { # dir, then extra cmake arguments
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja -DVADIRO_WERROR="$WERROR" "$@" >/dev/null
}

configure_and_build() { # dir, then extra cmake arguments
    configure "$@"
    cmake --build "$1" -j "$JOBS"
}

case "${1:-}" in
setup)
    install_packages
    ;;
demo)
    install_packages
    # Only the library and the examples: the tests and benchmarks would double a first build.
    configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build/release -j "$JOBS" --target vadiro_gallery vadiro_samples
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
    # fontconfig keeps part of its parsed configuration for the life of the process.
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp}
    mkdir -p build/fuzz/findings
    for f in build/fuzz/fuzz/fuzz_*; do
        [ -x "$f" ] || continue
        corpus="build/fuzz/corpus/$(basename "$f")"
        mkdir -p "$corpus"
        seeds="fuzz/seeds/$(basename "$f")"
        # Inputs up to 1 MB reach the faults that grow with size; an allocation past the
        # malloc limit or an input slower than the timeout counts as a finding.
        # A target without seeds of its own starts from its corpus alone.
        [ -d "$seeds" ] || seeds=""
        "$f" -max_total_time="${FUZZ_SECONDS:-30}" -max_len=1048576 -malloc_limit_mb=1024 \
            -rss_limit_mb=2048 -timeout=5 -artifact_prefix=build/fuzz/findings/ "$corpus" ${seeds:+"$seeds"}
    done
    ;;
*)
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
