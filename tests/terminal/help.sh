#!/usr/bin/env bash
# The help in a real terminal: ? pauses the game and shows, framed on the
# whole screen, the game's goal, what the map's symbols are, and a table of
# the nine units, each by its map letter and name, whose numbers are the
# catalogue's (the reload as the ticks from one act to the next);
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
# on screen (inside the frame's left edge), its map letter beside its name,
# with its gold and wood price, hit points, power and every how many ticks
# it acts (reload + 1) in that order.
unit_rows_match() {
    local name=$1 shown ok=0
    shown=$(screen "$name")
    while IFS='|' read -r symbol unit gold wood hp power reload; do
        local row rest every=$((reload + 1))
        row=$(grep -F -- "#$symbol $unit " <<<"$shown" | head -n 1)
        rest=${row#"#$symbol $unit "}
        read -r g w h p e _ <<<"$rest"
        [ -n "$row" ] && [ "$g $w $h $p $e" = "$gold $wood $hp $power $every" ] || {
            fail "$name" "the help's row for $unit is '$row', the catalogue says $symbol $gold $wood $hp $power $every"
            ok=1
        }
    done < <("$catalogue")
    return "$ok"
}

# teaches CASE: the help says what the game is about and what the map shows.
teaches() {
    local what
    for what in "gets through costs a life" "the game starts again" "* your wall" "= gate" "- | between lanes" \
        "small letters: enemies" "X cursor" "keypad 8 4 6 2"; do
        shows "$1" "$what" || fail "$1" "the help does not say: $what" || return 1
    done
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
    unit_rows_match "$name" && teaches "$name"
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
