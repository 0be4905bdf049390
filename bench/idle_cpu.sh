#!/usr/bin/env bash
# How much CPU an idle gallery uses in a real window: starts a private Xvfb (with picom when
# it is installed), opens the gallery through the SDL backend, lets it settle, then reads its
# CPU time from /proc over a quiet stretch and prints it as a share of one core.
#
#   bench/idle_cpu.sh [path/to/vadiro_gallery] [seconds]
# (default: build/release/examples/gallery/vadiro_gallery, 10 seconds)
set -euo pipefail
cd "$(dirname "$0")/.."
GALLERY=${1:-build/release/examples/gallery/vadiro_gallery}
SECONDS_IDLE=${2:-10}
[ -x "$GALLERY" ] || { echo "no gallery at $GALLERY (build it first)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 2; }

n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
export DISPLAY=":$n"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1024x768x24 +extension Composite -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
compositor="none"
if command -v picom >/dev/null; then
    picom --backend xrender --config /dev/null >/dev/null 2>&1 &
    pids+=($!)
    compositor="picom"
fi
sleep 1

VADIRO_BACKEND=sdl "$GALLERY" >/dev/null 2>&1 &
app=$!
pids+=($app)
sleep 2 # start-up (fonts, first paint) is not idle time

ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
s0=$(date +%s.%N)
sleep "$SECONDS_IDLE"
t1=$(ticks)
s1=$(date +%s.%N)
kill -0 "$app" 2>/dev/null || { echo "the gallery exited early" >&2; exit 1; }
awk -v t="$((t1 - t0))" -v hz="$hz" -v s0="$s0" -v s1="$s1" -v c="$compositor" 'BEGIN {
    secs = s1 - s0
    printf "idle gallery (SDL, compositor: %s): %.2f%% of one core over %.1f s (%d ticks)\n",
           c, 100 * t / hz / secs, secs, t
}'
