#!/usr/bin/env bash
# Full screen on an X server without a window manager, as a kiosk or a
# handheld runs the game (Xvfb, started here): F11 and Alt+Enter, and
# --fullscreen from the start, on a desktop's display and on a 320 x 240
# handheld's. What the X server itself shows is read
# (window_picture), not what the game believes it shows: in full screen the
# window covers the whole display and the whole picture is inside it, in the
# middle, with cells larger than the window's; back again, the window has
# its place and size and shows the very picture it showed before. The game
# is paused first, so that its picture holds still. Every wait polls with a
# generous time-out; none is a fixed sleep.
#   xvfb_fullscreen.sh TENLANES WINDOW_PICTURE
set -euo pipefail
tenlanes=$1 window_picture=$2

source "$(dirname "$0")/xvfb_lib.sh"

fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.err; do [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
    exit 1
}

# Polls `check` (a command) every tenth of a second for up to 120 seconds:
# a loaded machine starts a game slowly, above all under the sanitizers.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 1200); do
        "$@" && return 0
        sleep 0.1
    done
    fail "waited 120 s for $what (the window shows: ${shown:-nothing})"
}

start_xvfb
export XDG_STATE_HOME="$work/state"
read -r screen_width screen_height < <(xdotool getdisplaygeometry)

window_id() { xdotool search --name '^Ten Lanes$' 2>/dev/null | head -n1; }
has_window() { [ -n "$(window_id)" ]; }

# What the window shows now, in `shown`: X Y WIDTH HEIGHT LEFT TOP RIGHT
# BOTTOM DIGEST (see window_picture).
look() { shown=$("$window_picture" "$(window_id)" 2>/dev/null); }
field() { cut -d' ' -f"$1" <<<"$shown"; }

# The window covers the display, and the picture is whole and in its middle:
# as much black above it as below it (within a cell: the top row's glyphs
# and the bottom row's do not reach their cells' edges alike), and none of
# it cut at the right or the bottom.
full_and_whole() {
    local x y width height left top right bottom
    look || return 1
    read -r x y width height left top right bottom _ <<<"$shown"
    [ "$x $y $width $height" = "0 0 $screen_width $screen_height" ] || return 1
    [ "$left" -ge 0 ] || return 1
    local above=$top below=$((height - 1 - bottom)) cell=$(((bottom - top + 1) / 25 + 1))
    [ $((above - below)) -le "$cell" ] && [ $((below - above)) -le "$cell" ] || return 1
    [ $((width - 1 - right)) -ge "$left" ]
}

# The window is smaller than the display.
windowed() { look && [ "$(field 3) $(field 4)" != "$screen_width $screen_height" ]; }

# The window shows exactly what it showed at `before`, where it was.
shows_again() { look && [ "$shown" = "$1" ]; }

# play CASE ARGS...: starts the game paused on its first picture, and sets
# `game_pid`.
play() {
    "$tenlanes" --window --seed 42 --record "$work/$1.keys" "${@:2}" </dev/null >"$work/$1.out" 2>"$work/$1.err" &
    game_pid=$!
    wait_for "the window" has_window
    wait_for "the window to show" look
    xdotool windowfocus --sync "$(window_id)"
    xdotool key p
}

stop() {
    kill -TERM "$game_pid"
    local rc=0
    wait "$game_pid" || rc=$?
    game_pid=
    [ "$rc" -eq 143 ] || fail "$1: SIGTERM ended the game with status $rc: $(cat "$work/$1.err")"
    wait_for "the window to go" bash -c '! xdotool search --name "^Ten Lanes\$" >/dev/null 2>&1'
}

# A picture that has held still for a tenth of a second after the last key.
settled() {
    local first
    look || return 1
    first=$shown
    sleep 0.1
    look && [ "$shown" = "$first" ]
}

# 1. From a window: F11 twice, then Alt+Enter twice.
play window
wait_for "the paused picture" settled
before=$shown
read -r _ _ width height _ top _ bottom _ <<<"$before"
[ "$width $height" != "$screen_width $screen_height" ] || fail "the window opened as large as the display"
picture_height=$((bottom - top))
for key in F11 alt+Return; do
    xdotool key "$key"
    wait_for "$key to cover the display with the whole picture" full_and_whole
    [ $(($(field 8) - $(field 6))) -gt "$picture_height" ] ||
        fail "$key: the picture is no larger in full screen ($shown) than in the window ($before)"
    xdotool key "$key"
    wait_for "$key again to give back the window and its picture ($before)" shows_again "$before"
done
stop window

# 2. --fullscreen from the start, then F11 twice.
play full --fullscreen
wait_for "the whole picture over the whole display" full_and_whole
wait_for "the paused picture" settled
full=$shown
xdotool key F11
wait_for "a window smaller than the display" windowed
xdotool key F11
wait_for "F11 again to give back full screen and its picture ($full)" shows_again "$full"
stop full

# 3. A handheld's 320 x 240 display: full screen covers it with the whole
# picture, all 80 columns in its 320 pixels (cells 4 pixels wide) and every
# row, none cut off.
stop_xvfb
xvfb_screen=320x240x24 start_xvfb
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
[ "$screen_width $screen_height" = "320 240" ] || fail "the small X server is $screen_width x $screen_height"
play small --fullscreen
wait_for "the whole picture over the whole 320 x 240 display" full_and_whole
read -r _ _ _ _ left top right bottom _ <<<"$shown"
# What the first picture draws reaches from column 0 to column 63 (the
# unit's price) and from row 0 to the hint line under row 24: 64 cells of 4
# pixels across and 26 of 6 down. Cells of the scalable font's smallest (5 x
# 10) would be cut off at every edge.
[ $((right - left + 1)) -ge 240 ] && [ $((right - left + 1)) -le 300 ] &&
    [ $((bottom - top + 1)) -ge 140 ] && [ $((bottom - top + 1)) -le 162 ] ||
    fail "at 320 x 240 the picture spans $left..$right across and $top..$bottom down"
stop small

echo "full screen without a window manager covers the display with the whole picture, and gives it back"
