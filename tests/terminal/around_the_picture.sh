#!/usr/bin/env bash
# What a player meets around the game's 80 x 25 picture, in real terminals:
# a taller terminal shows a quiet line of the program's keys under the
# picture, and an xterm-like one names the game in its title while it runs
# and gets its own title back; NO_COLOR (set, not empty) sends no colour at
# all and still draws enemies, the cursor and the walls apart; a terminal
# without an alternate screen (the Linux console, vt100) is left clean, with
# only the closing line, which names --resume, on it.
#   around_the_picture.sh TENLANES RUN_AND_REPORT
game=$1
reporter=$2
source "$(dirname "$0")/lib.sh"

# Speed 5: the first wave starts within seconds.
fast() { press "$1" + + + + + + + + + + + + + && wait_for "$1" "Speed: 5 "; }

# sgr_parameters CASE: each parameter of every SGR sequence (Esc [ ... m) the
# case's program sent, one a line; an empty one is 0.
sgr_parameters() {
    grep -aoE $'\e\\[[0-9;]*m' "$work/$1/output" | sed -e $'s/^\e\\[//' -e 's/m$//' |
        tr ';' '\n' | sed 's/^$/0/'
}
# Foreground and background colours, in 8, 16 or 256 colours, and the
# defaults back.
sends_colour() { sgr_parameters "$1" | grep -qE '^(3[0-9]|4[0-9]|9[0-7]|10[0-7])$'; }
sends_attribute() { sgr_parameters "$1" | grep -qx "$2"; }

# The hint under the picture, and the title.
name=taller
start_case "$name" 80 26 -- env TERM=xterm-256color "$game" --seed 3 --no-record
if wait_for "$name" "Lives : 30"; then
    wait_row "$name" 25 "? help  p pause  q quit"
    row_is "$name" 24 "    Cursors to pick a unit. < > B to build" || fail "$name" "the game's help line moved"
    [ "$(pane_flag "$name" '#{pane_title}')" = "Ten Lanes" ] || fail "$name" "the title is not the game's"
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
    [ "$(pane_flag "$name" '#{pane_title}')" = "$(pane_flag "$name" '#{host}')" ] ||
        fail "$name" "the title was not given back: $(pane_flag "$name" '#{pane_title}')"
fi
# Nothing is added where there is no room for it.
name=exact
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --seed 3 --no-record
wait_for "$name" "Lives : 30" && { hides "$name" "? help" || fail "$name" "a hint inside the picture"; }
press "$name" q
wait_ended "$name" && check_status "$name" "exit 0"

# Colour, or none: a wave on the field and a unit being placed, then quit.
# Each case: its name, NO_COLOR's setting ("unset": not in the environment),
# and whether colour is sent.
colour_cases=(
    "no-colour        1      no"
    "no-colour-word   true   no"
    "no-colour-empty  ''     yes"
    "colour           unset  yes"
)
for entry in "${colour_cases[@]}"; do
    read -r name setting colour <<<"$entry"
    [ "$setting" = "''" ] && setting=""
    if [ "$setting" = unset ]; then
        start_case "$name" 80 25 -- env -u NO_COLOR TERM=xterm-256color "$game" --seed 5 --no-record
    else
        start_case "$name" 80 25 -- env NO_COLOR="$setting" TERM=xterm-256color "$game" --seed 5 --no-record
    fi
    wait_for "$name" "Lives : 30" && fast "$name" && wait_for "$name" "Wave Started!" || continue
    # An enemy on the field: a small letter on a lane row.
    poll 60 eval "screen $name | sed -n '2~2p' | head -n 10 | cut -c 3-40 | grep -q '[a-z]'" ||
        fail "$name" "no enemy came"
    press "$name" Enter && wait_row "$name" 2 "*-X" && press "$name" Escape && wait_row "$name" 2 "*-|"
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
    if [ "$colour" = yes ]; then
        sends_colour "$name" || fail "$name" "no colour was sent"
    else
        sends_colour "$name" && fail "$name" "colour was sent: $(sgr_parameters "$name" | sort -u | tr '\n' ' ')"
        # Enemies bold, the cursor reversed, the walls dim.
        for attribute in 1 7 2; do
            sends_attribute "$name" "$attribute" || fail "$name" "attribute $attribute was never sent"
        done
    fi
done

# A terminal without an alternate screen is cleared on the way out: the
# closing line, which names --resume and --submit after a quit in a wave,
# stands on a clean screen, with the shell's next line under it.
for term in linux vt100; do
    name="clean-$term"
    start_case "$name" 80 25 -- env TERM="$term" "$game" --seed 5
    wait_for "$name" "Lives : 30" && fast "$name" && wait_for "$name" "Wave Started!" || continue
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name" || continue
    # The line names the game by its path, which may wrap: joined again.
    shown=$(tmux_ capture-pane -p -J -t "$name" | sed -e 's/ *$//' -e '/^$/d')
    [[ "$shown" =~ ^"You lasted "[0-9]+" wave"s?". Your best: "[0-9]+". Go on with: $game --resume (or --submit)"$'\n'"PANE-DONE"$ ]] ||
        fail "$name" "the screen after quitting is not clean"
done

finish
