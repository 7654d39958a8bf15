#!/usr/bin/env bash
# The help in a real terminal: ? pauses the game and shows, framed on the
# whole screen, a table of the nine units whose numbers are the catalogue's;
# any key closes it and leaves the game paused, with nothing of the help
# left on the picture; p then goes on.
#   help.sh TENLANES RUN_AND_REPORT CATALOGUE_TABLE
game=$1
reporter=$2
catalogue=$3
source "$(dirname "$0")/lib.sh"

# The keys that close the help: every one leaves the pause panel, even the
# pause key and the quit key.
closing_keys=(x q Enter Escape p '?' Down)

# unit_rows_match CASE: every unit of the catalogue has its row in the help
# on screen (inside the frame's left edge), with its gold and wood price,
# hit points, power and reload ticks in that order.
unit_rows_match() {
    local name=$1 shown ok=0
    shown=$(screen "$name")
    while IFS='|' read -r unit gold wood hp power reload; do
        local row rest
        row=$(grep -F -- "#$unit " <<<"$shown" | head -n 1)
        rest=${row#"#$unit "}
        read -r g w h p r _ <<<"$rest"
        [ -n "$row" ] && [ "$g $w $h $p $r" = "$gold $wood $hp $power $reload" ] || {
            fail "$name" "the help's row for $unit is '$row', the catalogue says $gold $wood $hp $power $reload"
            ok=1
        }
    done < <("$catalogue")
    return "$ok"
}

framed() {
    local frame
    frame=$(printf '#%.0s' $(seq 80))
    row_is "$1" 0 "$frame" && row_is "$1" 24 "$frame"
}

name=help
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --seed 3 --no-record
wait_for "$name" "Lives : 30" || finish
[ "$("$catalogue" | wc -l)" = 9 ] || fail "$name" "the catalogue has not nine units"

tmux_ send-keys -t "$name" '?'
wait_for "$name" "Ten Lanes: help" &&
    { framed "$name" || fail "$name" "the help is not framed on the whole screen"; } &&
    unit_rows_match "$name"
paused=""
for key in "${closing_keys[@]}"; do
    tmux_ send-keys -t "$name" "$key"
    wait_gone "$name" "Ten Lanes: help" && wait_for "$name" Paused || continue
    # The picture under the panel is the one the game was paused on, each time.
    [ -n "$paused" ] || paused=$(screen "$name")
    poll 60 screen_is "$name" "$paused" ||
        fail "$name" "after $key the paused picture differs:$(diff <(echo "$paused") <(screen "$name"))"
    # The help again, from the pause panel.
    tmux_ send-keys -t "$name" '?'
    wait_for "$name" "Ten Lanes: help" || continue
done
tmux_ send-keys -t "$name" x
wait_gone "$name" "Ten Lanes: help" && wait_for "$name" Paused &&
    tmux_ send-keys -t "$name" p && wait_gone "$name" Paused &&
    # Playing again: the countdown moves on.
    { poll 60 hides "$name" "$(screen "$name" | grep -o 'Next Wave : [0-9]* ')" ||
        fail "$name" "the game did not go on"; }
tmux_ send-keys -t "$name" q
wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"

finish
