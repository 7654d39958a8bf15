#!/usr/bin/env bash
# Makes the regression recordings in this folder again, by playing the real
# game in a terminal (tmux, as the terminal tests do): units bought and
# placed, the game sped up until it is lost, a new game, and so on. Run it
# when a change to the rules is meant to change the game, after building:
#   tests/recordings/record.sh BUILD_DIR
# then check the new recordings in with the change.
set -u
build=$(cd "$1" && pwd)
game="$build/src/app/tenlanes"
reporter="$build/tests/terminal/run_and_report"
folder=$(cd "$(dirname "$0")" && pwd)
source "$folder/../terminal/lib.sh"

# The placement cursor (X) as "ROW COL", from the battlefield on screen.
cursor() {
    screen "$1" | head -n 21 |
        awk '{ c = index(substr($0, 1, 40), "X"); if (c) { print NR - 1, c - 1; exit } }'
}
cursor_moved() { [ "$(cursor "$1")" != "$2" ]; }
placing() { [ -n "$(cursor "$1")" ]; }
placed() { [ -z "$(cursor "$1")" ]; }

# build CASE SYMBOL ROW COL: picks the unit by its letter in the build bar,
# buys it and places it on the battlefield at ROW, COL (a free lane cell).
# A placement pass takes one key and drops the rest: one key at a time.
build() {
    local name=$1 symbol=$2 row=$3 col=$4 bar at
    bar=$(screen "$name" | sed -n 23p)
    local want now
    # "  [W] #M# #A# ...": unit i's letter is in column 3 + 4 i, the bracket
    # of the selected one a column to its left.
    want=$((($(awk -v s="$symbol" '{ print index($0, s) }' <<<"$bar") - 4) / 4))
    now=$((($(awk '{ print index($0, "[") }' <<<"$bar") - 3) / 4))
    while [ "$now" -lt "$want" ]; do press "$name" Right; now=$((now + 1)); done
    while [ "$now" -gt "$want" ]; do press "$name" Left; now=$((now - 1)); done
    wait_for "$name" "[$symbol]" || return 1
    press "$name" Enter
    poll 60 placing "$name" || { fail "$name" "no placement cursor"; return 1; }
    while at=$(cursor "$name") && [ "$at" != "$row $col" ]; do
        read -r r c <<<"$at"
        if [ "$r" -lt "$row" ]; then press "$name" Down
        elif [ "$r" -gt "$row" ]; then press "$name" Up
        elif [ "$c" -lt "$col" ]; then press "$name" Right
        else press "$name" Left
        fi
        poll 60 cursor_moved "$name" "$at" || { fail "$name" "the cursor stays at $at"; return 1; }
    done
    press "$name" Enter
    poll 60 placed "$name" || { fail "$name" "the unit was not placed at $row $col"; return 1; }
}

# speed CASE N: presses + or - until the game runs at speed N.
speed() {
    local name=$1 want=$2 now
    now=$(screen "$name" | sed -n 's/.*#Speed: \([0-9]*\) .*/\1/p')
    [ -n "$now" ] || { fail "$name" "no speed on screen"; return 1; }
    while [ "$now" -gt "$want" ]; do press "$name" +; now=$((now - 5)); done
    while [ "$now" -lt "$want" ]; do press "$name" -; now=$((now + 5)); done
    wait_for "$name" "Speed: $want "
}
# Speed 0 is faster than the screen can be read: a game is lost within a
# second or two.
fastest() { speed "$1" 0; }
# lose CASE: full speed until the game is lost; a key takes the message away.
lose() {
    fastest "$1" && wait_for "$1" "You Lost! You Lasted" && press "$1" x && wait_gone "$1" "You Lost!" &&
        wait_for "$1" "Speed: 50 "
}

record() {
    local name=$1 seed=$2
    shift 2
    start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --seed "$seed" --record "$work/$name.keys"
    wait_for "$name" "Lives : 30" || return 1
    "$@" "$name" || return 1
    wait_ended "$name" && check_status "$name" "exit 0" || return 1
    cp "$work/$name.keys" "$folder/$name.keys"
    echo "$folder/$name.keys: $(grep -c '^check ' "$folder/$name.keys") checks, $(tail -n 1 "$folder/$name.keys")"
}

# A defence of six kinds, lost; then a new game with the other three that is
# quit in its second wave.
play_every_kind() {
    local name=$1
    build "$name" W 1 5 && build "$name" M 3 5 && build "$name" C 5 14 && build "$name" S 7 20 &&
        build "$name" K 13 4 && build "$name" A 9 8 || return 1
    lose "$name" || return 1
    build "$name" P 9 20 && build "$name" T 13 30 && speed "$name" 5 && wait_for "$name" "Wave : 2 " &&
        speed "$name" 50 && build "$name" O 11 16 && press "$name" q
}

# Nothing built: lost twice, then quit before the third game begins.
play_lost_twice() {
    local name=$1
    lose "$name" && lose "$name" && press "$name" q
}

# Trolls and an archer at the gates; lost, and the next game built up again
# while its first wave runs, then lost and quit.
play_walls() {
    local name=$1 row
    for row in 1 5 9; do build "$name" T "$row" 30 || return 1; done
    build "$name" O 13 30 || return 1
    lose "$name" || return 1
    speed "$name" 20 && wait_for "$name" "Wave Started!" || return 1
    for row in 3 7 11; do build "$name" A "$row" 25 || return 1; done
    build "$name" C 15 25 || return 1
    fastest "$name" && wait_for "$name" "You Lost! You Lasted" && press "$name" x && wait_gone "$name" "You Lost!" &&
        press "$name" q
}

record every-kind 21 play_every_kind
record lost-twice 4 play_lost_twice
record walls 77 play_walls
finish
