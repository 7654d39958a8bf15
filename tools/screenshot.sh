#!/usr/bin/env bash
# Makes the README's pictures of the game from the built programs, so they
# always show the game as it is: docs/window.png, the first picture of the
# game of seed 42 in its window (drawn under SDL's offscreen driver, no
# display needed), and docs/terminal.txt, the same picture as the terminal
# shows it.
#   tools/screenshot.sh [BUILD]    BUILD: a built tree (default build/dev)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/dev}
seed=42
work=$(mktemp -d)
game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

SDL_VIDEODRIVER=offscreen TENLANES_SCREENSHOT="$work/window.png" XDG_STATE_HOME="$work/state" \
    "$build/src/app/tenlanes" --window --seed "$seed" --no-record </dev/null &
game_pid=$!
for _ in $(seq 300); do
    [ -s "$work/window.png" ] && break
    sleep 0.1
done
kill -TERM "$game_pid"
wait "$game_pid" || true
game_pid=
[ -s "$work/window.png" ] || { echo "screenshot: the game wrote no picture" >&2; exit 1; }
mkdir -p "$top/docs"
cp "$work/window.png" "$top/docs/window.png"
# The frame's 25 lines of text, without the line that numbers it.
"$build/src/sim/tenlanes-sim" --seed "$seed" --ticks 1 --frames | sed -n '2,26p' | sed 's/ *$//' >"$top/docs/terminal.txt"
echo "docs/window.png and docs/terminal.txt"
