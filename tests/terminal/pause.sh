#!/usr/bin/env bash
# Pause in a real terminal: p (or P, or the help) stops the game and p goes
# on; the picture comes back exactly as it was; and a recording made with
# pauses replays in the simulator to the very picture the game ended on,
# with no key of the pauses in it. (A pad's Start button pauses the same
# way; there is no pad here to press it.)
#   pause.sh TENLANES RUN_AND_REPORT TENLANES_SIM
game=$1
reporter=$2
sim=$3
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pictures.sh"

# The countdown to the first wave, as the status panel shows it.
countdown() { screen "$1" | sed -n 's/.*#Next Wave : \([0-9]*\) .*/\1/p'; }
countdown_is_not() { local n; n=$(countdown "$1"); [ -n "$n" ] && [ "$n" != "$2" ]; }

# Each way to pause: its name, the keys that pause (the help closes on any
# key and leaves the pause panel), and the keys that go on.
ways=(
    "p        p          p"
    "upper-p  P          P"
    "help     ?,x        p"
    "f1       F1,Escape  P"
)

name=pause
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --seed 7 --record "$work/$name/game.keys"
wait_for "$name" "Next Wave : " || finish

# While the countdown runs, each way stops it and goes on.
for way in "${ways[@]}"; do
    read -r label pause goOn <<<"$way"
    press "$name" ${pause//,/ }
    wait_for "$name" Paused && wait_gone "$name" "Ten Lanes: help" || continue
    paused=$(screen "$name")
    number=$(countdown "$name")
    still "$name" "$paused" || fail "$name" "[$label] the paused game moved"
    press "$name" "$goOn"
    wait_gone "$name" Paused &&
        { poll 60 countdown_is_not "$name" "$number" || fail "$name" "[$label] the countdown stands at $number"; }
done

# The game stands still in placement mode and while a message waits: there
# the picture after a pause must be the one before it, cell for cell, and
# the paused one the same but for the panel.
same_after_each_way() {
    local state=$1 before after
    before=$(screen "$name")
    for way in "${ways[@]}"; do
        read -r label pause goOn <<<"$way"
        press "$name" ${pause//,/ }
        wait_for "$name" Paused && wait_gone "$name" "Ten Lanes: help" || return 1
        same_picture "$name" "[$state, $label] the paused picture outside the panel" \
            "$(outside_pause_panel <<<"$before")" "$(screen "$name" | outside_pause_panel)"
        press "$name" "$goOn"
        poll 60 screen_is "$name" "$before" ||
            same_picture "$name" "[$state, $label] the picture after the pause" "$before" "$(screen "$name")"
    done
}

# The Magic Wizard: eight steps right along the build bar, then bought.
press "$name" Right Right Right Right Right Right Right Right
wait_for "$name" "#K# [P]" && press "$name" Enter && wait_row "$name" 2 "*-X" &&
    same_after_each_way placement &&
    # A placement pass drops the keys it does not use: one at a time.
    press "$name" Down && wait_row "$name" 3 "* X" &&
    press "$name" Right && wait_row "$name" 3 "* [X" &&
    press "$name" Enter && wait_row "$name" 3 "* [P" &&
    # A second wizard cannot be paid for.
    press "$name" Enter && wait_for "$name" "Not Enough Resources!" &&
    same_after_each_way message &&
    press "$name" x && wait_gone "$name" "Not Enough Resources!"
press "$name" q
wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"

# The recording holds the game's keys and none of the pauses': eight rights,
# the purchase, the placement, the second purchase, the key that took the
# message away and the quit.
codes=$(awk '/^[0-9]/ { printf "%s ", $2 }' "$work/$name/game.keys")
[ "$codes" = "6 6 6 6 6 6 6 6 13 4 6 13 13 120 8 " ] || fail "$name" "the recording's keys are: $codes"
# Replayed, it ends on the picture the game showed last.
if sim_screens "$work/$name/replay" --keys "$work/$name/game.keys" --ticks 100000; then
    shown=$(last_picture "$name") &&
        same_picture "$name" "the replay's last picture" "$(last_sim_screen "$work/$name/replay")" "$shown"
else
    fail "$name" "tenlanes-sim could not replay the recording"
fi

finish
