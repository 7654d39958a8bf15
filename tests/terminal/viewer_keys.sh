#!/usr/bin/env bash
# The viewer's keys in a real terminal, key by key as the README's keyboard
# table says them (its "Watching a recording" column, which the bindings
# test holds to the bindings): the keys that pause the replay pause it and
# go on; the faster and slower keys and the keys with nothing to do there
# neither pause it nor stop it; the stop keys end the run with status 0.
#   viewer_keys.sh TENLANES RUN_AND_REPORT TENLANES_SIM
game=$1
reporter=$2
source "$(dirname "$0")/lib.sh"
readme="$here/../../README.md"

# tmux_key NAME: the tmux key for a key as the README names it; empty for a
# key tmux cannot type as the terminal's keypad would send it.
tmux_key() {
    case $1 in
        '`'?'`') printf '%s' "${1:1:1}" ;;
        "Up arrow") echo Up ;;
        "Left arrow") echo Left ;;
        "Down arrow") echo Down ;;
        "Right arrow") echo Right ;;
        Esc) echo Escape ;;
        Backspace) echo BSpace ;;
        Delete) echo DC ;;
        Ctrl-H) echo C-h ;;
        Enter | Space | F1) echo "$1" ;;
        *) echo "" ;;
    esac
}

# The rows of the table: "keys|what it does while watching".
rows=$(awk -F'|' '/^\| Keys \| Code \| Picking a unit \| Placing a unit \| Paused, or in the help \| Watching a recording \|$/ {
            on = 1; getline; next }
        on && /^\|/ { gsub(/^ +| +$/, "", $2); gsub(/^ +| +$/, "", $7); print $2 "|" $7; next }
        on { exit }' "$readme")
[ -n "$rows" ] || { echo "FAIL: no keyboard table in the README" >&2; exit 1; }

recording="$work/long.keys"
printf 'seed 3\n20 6\nend 3000 quit\n' >"$recording"

name=viewer-keys
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --replay "$recording"
wait_for "$name" "Next Wave : " || finish
stops=()
checked=0
while IFS='|' read -r keys does; do
    IFS=',' read -ra names <<<"$keys"
    for key_name in "${names[@]}"; do
        key_name=$(sed 's/^ *//; s/ *$//' <<<"$key_name")
        key=$(tmux_key "$key_name")
        [ -n "$key" ] || continue
        checked=$((checked + 1))
        case $does in
            stop) stops+=("$key") ;;
            "pause, go on")
                press "$name" "$key" && poll 60 shows "$name" "Replay paused" ||
                    fail "$name" "$key_name did not pause the replay" || continue
                press "$name" "$key" && poll 60 hides "$name" "Replay paused" ||
                    fail "$name" "$key_name did not go on"
                ;;
            *)
                # Had it paused, Space would go on instead of pausing.
                press "$name" "$key" Space && poll 60 shows "$name" "Replay paused" ||
                    fail "$name" "after $key_name ($does) Space did not pause: $key_name paused or stopped it" ||
                    continue
                press "$name" Space && wait_gone "$name" "Replay paused"
                ;;
        esac
    done
done <<<"$rows"
[ "$checked" -gt 20 ] || fail "$name" "only $checked keys of the table were tried"
press "$name" "${stops[0]}"
wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"

# Every stop key stops a replay of its own.
for key in "${stops[@]:1}"; do
    name="viewer-stop-$key"
    start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --replay "$recording"
    wait_for "$name" "Next Wave : " && press "$name" "$key" && wait_ended "$name" && check_status "$name" "exit 0"
done
finish
