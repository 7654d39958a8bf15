#!/usr/bin/env bash
# The game in terminals of 80 columns and as many rows as most open at, and
# one row either side: 24 rows play, with the picture's rows 0 to 23 (the
# help line of row 24, whose words the help says too, left out); 25 rows
# show the whole picture and 26 the key hint under it; 23 rows get the
# too-small notice. The picture is the simulator's, row for row, whatever
# the terminal's size; a resize between them shows the same picture again.
#   rows.sh TENLANES RUN_AND_REPORT TENLANES_SIM
game=$1
reporter=$2
sim=$3
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pictures.sh"

resize() { tmux_ resize-window -t "$1" -x "$2" -y "$3"; }
hint="? help  p pause  q quit"
help_line="    Cursors to pick a unit. < > B to build"

# The first picture of seed 5 (tick 1), as in command_lines.sh: three p
# typed before the start pause over it, and apart from the pause panel the
# screen is the simulator's frame.
sim_screens "$work/first.frames" --seed 5 --ticks 1 || fail first-picture "tenlanes-sim failed"
picture=$(last_sim_screen "$work/first.frames" | outside_pause_panel)
# first_rows N: the picture's first N rows.
first_rows() { head -n "$1" <<<"$picture"; }
# shown_rows CASE N: the screen's first N rows, outside the pause panel.
shown_rows() { screen "$1" | head -n "$2" | outside_pause_panel; }
shows_rows() { [ "$(shown_rows "$1" "$2")" = "$(first_rows "$2")" ] && shows "$1" Paused; }

# Each case: its rows, the picture's rows it shows, and what is under them
# ("hint": the key hint on the row after the picture; "-": nothing).
cases=(
    "24  24  -"
    "25  25  -"
    "26  25  hint"
)
for entry in "${cases[@]}"; do
    read -r rows shown under <<<"$entry"
    name=rows-$rows
    start_case "$name" 80 "$rows" --type ppp -- env TERM=xterm-256color "$game" --seed 5 --no-record
    if ! poll 60 shows_rows "$name" "$shown"; then
        same_picture "$name" "the first picture" "$(first_rows "$shown")" "$(shown_rows "$name" "$shown")"
        continue
    fi
    [ "$(screen "$name" | wc -l)" = "$rows" ] || fail "$name" "the screen is not $rows rows"
    if [ "$under" = hint ]; then
        row_is "$name" "$shown" "$hint" || fail "$name" "no key hint under the picture"
    else
        hides "$name" "? help" || fail "$name" "a key hint inside the picture"
    fi
    [ "$shown" = 25 ] || hides "$name" "Cursors to pick a unit." || fail "$name" "the help line is shown"
    # The game goes on and answers its keys.
    press "$name" p && wait_gone "$name" Paused &&
        press "$name" Right && wait_row "$name" 22 "  #W# [M]"
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
done

# 23 rows: the notice says what the terminal needs, and holds the game.
name=rows-23
start_case "$name" 80 23 -- env TERM=xterm-256color "$game" --seed 5 --no-record
if wait_for "$name" "Ten Lanes needs 80 x 24; this terminal is 80 x 23."; then
    hides "$name" "Lives" || fail "$name" "the picture shows through the notice"
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
fi

# Resized while a unit is placed (the game stands still): from 24 rows to 23
# the notice, back to 24 the same rows as before; at 26 the help line and
# the hint come back under them, and at 24 again they go.
name=rows-resized
start_case "$name" 80 24 -- env TERM=xterm-256color "$game" --seed 5 --no-record
if wait_for "$name" "Lives : 30" && press "$name" Enter && wait_row "$name" 2 "*-X"; then
    before=$(screen "$name")
    resize "$name" 80 23 && wait_for "$name" "this terminal is 80 x 23." &&
        resize "$name" 80 24 && wait_gone "$name" "this terminal is" && wait_row "$name" 2 "*-X" &&
        same_picture "$name" "the picture after 23 rows" "$before" "$(screen "$name")" &&
        resize "$name" 80 26 && wait_row "$name" 25 "$hint" &&
        { row_is "$name" 24 "$help_line" || fail "$name" "no help line at 26 rows"; } &&
        { [ "$(screen "$name" | head -n 24)" = "$before" ] || fail "$name" "the picture moved at 26 rows"; } &&
        resize "$name" 80 24 && wait_gone "$name" "? help" &&
        same_picture "$name" "the picture at 24 rows again" "$before" "$(screen "$name")"
    press "$name" Escape && wait_row "$name" 2 "*-|"
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
fi

# A recording watched at 24 rows: the viewer's notices stand on the last row
# the terminal has, over the picture's row 23.
recording="$work/long.keys"
printf 'seed 3\n20 6\nend 3000 quit\n' >"$recording"
name=rows-watching
start_case "$name" 80 24 -- env TERM=xterm-256color "$game" --replay "$recording"
if wait_for "$name" "Next Wave : " && press "$name" Space && wait_for "$name" "Replay paused"; then
    row_is "$name" 23 "Replay paused: Space goes on, q stops." || fail "$name" "the notice is not on row 23"
    press "$name" Space && wait_gone "$name" "Replay paused"
fi
press "$name" q
wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"

finish
