#!/usr/bin/env bash
# What the front ends cost while nothing happens, side by side in one run on
# this machine: the countdown before the first wave of seed 42 (about 21 s at
# 70 ms a tick) with no key pressed, in
#   - tenlanes --terminal in tmux (80 x 26, a server of its own) and
#     tenlanes --window under Xvfb (started here on a free display): each
#     process's CPU from 2 s to 17 s after both started, by the kernel's count
#     of its threads' run time (/proc/PID/task/*/schedstat, in nanoseconds),
#     and beside it that of the server it draws through (tmux, Xvfb);
#   - the page, at the same time, in headless Chromium: its main thread's
#     busy time over 15 s of its countdown, by Chrome's own performance
#     metrics (tests/web/page_busy.mjs, which needs `npm ci` in tests/web).
# These are measurements, not tests: the load of the machine moves them.
#   tools/idle-figures.sh [BUILD] [PAGE]
# BUILD: a built tree (default build/dev); PAGE: the page built by
# tools/web.sh (default build/web; without it the page is left out).
# RENDERER names SDL's render driver for the window (default: SDL's choice).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/dev}
page=${2:-$top/build/web}
game="$build/src/app/tenlanes"
[ -x "$game" ] || { echo "idle-figures: no $game: build it first" >&2; exit 2; }
from_ms=2000
to_ms=17000

source "$top/tests/window/xvfb_lib.sh"
socket="idle-figures-$$"
page_pid=
trap '[ -n "$page_pid" ] && kill "$page_pid" 2>/dev/null; tmux -L "$socket" kill-server 2>/dev/null; cleanup' EXIT
start_xvfb

# The page first: Chromium takes a few seconds to start, and the page
# measures from its own first picture on.
if [ -s "$page/tenlanes.wasm" ] && [ -d "$top/tests/web/node_modules/puppeteer-core" ]; then
    (cd "$top" && node tests/web/page_busy.mjs "$page" $(((to_ms - from_ms) / 1000)) >"$work/page" 2>&1) &
    page_pid=$!
else
    echo "idle-figures: no page in $page (tools/web.sh) or no puppeteer-core (npm ci in tests/web): left out" >&2
fi

now_ms() { echo $(($(date +%s%N) / 1000000)); }
mkdir -p "$work/terminal" "$work/window"
started=$(now_ms)
tmux -L "$socket" -f /dev/null new-session -d -s idle -x 80 -y 26 \
    "sh -c 'echo \$\$ >$work/terminal/pid; exec env TERM=xterm-256color XDG_STATE_HOME=$work/terminal $game --terminal --seed 42 --no-record 2>$work/terminal/err'"
SDL_RENDER_DRIVER=${RENDERER:-} TENLANES_SCREENSHOT="$work/window/first.png" XDG_STATE_HOME="$work/window" \
    "$game" --window --seed 42 --no-record </dev/null 2>"$work/window/err" &
game_pid=$!

# Both show their first picture before the measurement begins.
for _ in $(seq 300); do
    [ -s "$work/terminal/pid" ] && [ -s "$work/window/first.png" ] &&
        tmux -L "$socket" capture-pane -p -t idle | grep -q '#' && break
    sleep 0.1
done
[ -s "$work/window/first.png" ] || { echo "idle-figures: the window showed no picture" >&2; exit 1; }
terminal_pid=$(cat "$work/terminal/pid")
tmux_pid=$(tmux -L "$socket" display-message -t idle -p '#{pid}')
if [ $(($(now_ms) - started)) -gt "$from_ms" ]; then
    echo "idle-figures: the front ends took longer than $((from_ms / 1000)) s to start; the machine is too busy" >&2
    exit 1
fi

# Nanoseconds all threads of PID have run.
run_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%d", s }'; }
sleep_until() { sleep "$(awk -v ms=$(($1 - $(now_ms))) 'BEGIN { printf "%.3f", (ms > 0 ? ms / 1000 : 0) }')"; }
pids=("$terminal_pid" "$tmux_pid" "$game_pid" "$xvfb_pid")
sleep_until $((started + from_ms))
at0=$(date +%s%N)
before=()
for p in "${pids[@]}"; do before+=("$(run_ns "$p")"); done
sleep_until $((started + to_ms))
after=()
for p in "${pids[@]}"; do after+=("$(run_ns "$p")"); done
at1=$(date +%s%N)
span=$((at1 - at0))

share() { awk -v ns=$(($2 - $1)) -v span="$span" 'BEGIN { printf "%.2f%%", 100 * ns / span }'; }
printf 'Seed 42, the countdown before the first wave, no key pressed, %.1f s from %d s on:\n\n' \
    "$(awk -v s="$span" 'BEGIN { print s / 1e9 }')" $((from_ms / 1000))
printf '%-10s %-8s %s\n' "front end" CPU "and its server's (CPU, of one core)"
printf '%-10s %-8s %s\n' terminal "$(share "${before[0]}" "${after[0]}")" "tmux $(share "${before[1]}" "${after[1]}")"
printf '%-10s %-8s %s\n' window "$(share "${before[2]}" "${after[2]}")" "Xvfb $(share "${before[3]}" "${after[3]}")"
if [ -n "$page_pid" ]; then
    wait "$page_pid" || true
    page_pid=
    busy=$(sed -n 's/^page: main thread busy \([0-9.]*%\).*/\1/p' "$work/page")
    if [ -n "$busy" ]; then
        printf '%-10s %-8s %s\n' page "$busy" "(its main thread's busy time, of the time passed)"
    else
        echo "idle-figures: the page's measurement failed:" >&2
        cat "$work/page" >&2
    fi
fi
