#!/usr/bin/env bash
# The window's figures on this machine, under Xvfb (started here on a free
# display): the time from start to the first picture, the CPU the window
# takes over ten seconds of the countdown before the first wave with no key
# pressed, and its resident memory. These are measurements, not tests: the
# load of the machine moves them.
#   tools/window-figures.sh [BUILD] [RENDERER]
# BUILD: a built tree (default build/dev); RENDERER: SDL's render driver
# (default software; "" lets SDL choose, OpenGL through Mesa under Xvfb).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/dev}
renderer=${2-software}
source "$top/tests/window/xvfb_lib.sh"
start_xvfb

now_ms() { date +%s%3N; }
started=$(now_ms)
SDL_RENDER_DRIVER=$renderer TENLANES_SCREENSHOT="$work/first.png" XDG_STATE_HOME="$work/state" \
    "$build/src/app/tenlanes" --window --seed 42 --no-record </dev/null &
game_pid=$!
for _ in $(seq 3000); do [ -s "$work/first.png" ] && break; sleep 0.01; done
first=$(( $(now_ms) - started ))

# utime + stime of the process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }
hz=$(getconf CLK_TCK)
sleep 1
before=$(cpu_ticks)
sleep 10
after=$(cpu_ticks)
rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$game_pid/status")
peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$game_pid/status")
kill -TERM "$game_pid"
wait "$game_pid" || true
game_pid=

echo "renderer:           ${renderer:-chosen by SDL}"
echo "first picture:      ${first} ms after start (the PNG of it written)"
awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "countdown CPU:      %.2f%% of one core over 10 s\n", 100 * t / hz / 10 }'
echo "resident memory:    $((rss / 1024)) MiB now, $((peak / 1024)) MiB at most"
