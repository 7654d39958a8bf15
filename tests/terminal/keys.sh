#!/usr/bin/env bash
# Keys as players' terminals send them: the keypad's Enter (Esc O M under
# tmux and screen, whose descriptions lack it) buys and places a unit; Esc,
# Backspace and Ctrl-H cancel a placement with a refund, and Ctrl-H never
# quits; the keypad's 8 4 6 2 move the placement cursor like the arrows and
# never cancel.
#   keys.sh TENLANES RUN_AND_REPORT
game=$1
reporter=$2
source "$(dirname "$0")/lib.sh"

# Each case: its name, TERM, the keys that build (tmux key names, or hex:
# bytes sent as they are), and the keys that end the placement: "place" moves
# the cursor to row 3, column 3 and builds there; anything else cancels.
cases=(
    "kpenter-tmux    tmux-256color   KPEnter     place"
    "kpenter-screen  screen-256color KPEnter     place"
    "esc-o-m-bytes   tmux-256color   hex:1b4f4d  place"
    "kpenter-xterm   xterm-256color  KPEnter     place"
    "escape          tmux-256color   Enter       Escape"
    "backspace       tmux-256color   Enter       BSpace"
    "ctrl-h          tmux-256color   Enter       C-h"
    "ctrl-h-xterm    xterm-256color  Enter       C-h"
)

# press CASE KEY: a tmux key name, or hex:BYTES sent as they are.
press() {
    case $2 in
        hex:*) tmux_ send-keys -t "$1" -H $(sed 's/../& /g' <<<"${2#hex:}") ;;
        *) tmux_ send-keys -t "$1" "$2" ;;
    esac
}

for entry in "${cases[@]}"; do
    read -r name term build finish <<<"$entry"
    start_case "$name" 80 25 -- env TERM="$term" "$game"
    wait_for "$name" "Lives : 30" || continue
    # The Wood Field costs 200 gold; placement mode shows the cursor (X) at
    # row 2, column 2.
    press "$name" "$build"
    wait_for "$name" "Gold : 500" && wait_row "$name" 2 "*-X" || continue
    if [ "$finish" = place ]; then
        # A placement pass drops the keys it does not use: one at a time.
        press "$name" Down && wait_row "$name" 3 "* X" &&
            press "$name" Right && wait_row "$name" 3 "* [X" &&
            press "$name" "$build" && wait_row "$name" 3 "* [W" &&
            wait_row "$name" 2 "*-|" && shows "$name" "Gold : 500" ||
            fail "$name" "the unit was not placed"
    else
        press "$name" "$finish" && wait_for "$name" "Gold : 700" && wait_row "$name" 2 "*-|" ||
            fail "$name" "the placement was not cancelled"
        # Outside placement the same key does nothing at all: the game goes
        # on and still answers.
        press "$name" "$finish" && press "$name" Right && wait_for "$name" "#W# [M]" ||
            fail "$name" "the game no longer answers"
    fi
    tmux_ send-keys -t "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
done

# The keypad's 8 4 6 2 (Esc O x, t, v, r with the keypad in application
# mode, as tmux sends them) move the cursor and keep the placement: the price
# stays paid, and the unit is placed where they led. vt100's description
# calls Esc O r its centre key.
for term in tmux-256color xterm-256color screen-256color vt100; do
    name="keypad-digits-$term"
    start_case "$name" 80 25 -- env TERM="$term" "$game"
    wait_for "$name" "Lives : 30" || continue
    press "$name" Enter && wait_for "$name" "Gold : 500" && wait_row "$name" 2 "*-X" || continue
    press "$name" KP2 && wait_row "$name" 3 "* X" &&
        press "$name" KP6 && wait_row "$name" 3 "* [X" &&
        press "$name" KP8 && wait_row "$name" 2 "*-|X" &&
        press "$name" KP4 && wait_row "$name" 2 "*-X" &&
        press "$name" KP2 && wait_row "$name" 3 "* X" &&
        press "$name" KP6 && wait_row "$name" 3 "* [X" && shows "$name" "Gold : 500" &&
        press "$name" Enter && wait_row "$name" 3 "* [W" && wait_row "$name" 2 "*-|" &&
        shows "$name" "Gold : 500" || fail "$name" "the keypad did not move the cursor as the arrows do"
    tmux_ send-keys -t "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
done

finish
