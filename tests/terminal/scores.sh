#!/usr/bin/env bash
# Scores from real games in a real terminal: a game that lasted waves and
# was quit, or lost and then quit, says after the screen is restored how many
# waves it lasted and the best so far (a quit game also how to go on with
# it), and tenlanes --scores lists it within 80 columns; a game
# quit before its first wave is not scored; a state folder that cannot be
# made leaves the game playable, with one warning line per failure after the
# screen is restored. (Games ending at once and files that are not a table
# are the score table's own tests.)
#   scores.sh TENLANES RUN_AND_REPORT
game=$1
reporter=$2
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pictures.sh"

shared="$work/shared-state"
touch "$work/plain-file"
unmakeable="$work/plain-file/state"

# Speed 5: a wave every few seconds. Speed 0 is faster than the screen can
# be read: a game is lost within a second.
fast() { press "$1" + + + + + + + + + + + + + && wait_for "$1" "Speed: 5 "; }
fastest() { press "$1" + + + + + + + + + + + + + + && wait_for "$1" "Speed: 0 "; }

# How each game is played; each sets `lasted` to the waves the game must be
# scored with (empty: not scored).
#
# Quit in the first wave, or in the second: the waves are those of the last
# picture.
quit_in_wave() {
    fast "$1" && wait_for "$1" "$2" || return 1
    press "$1" q
    wait_ended "$1" || return 1
    lasted=$(last_picture "$1" | sed -n 's/.*#Wave : \([0-9]*\) .*/\1/p')
}
play_into_wave_one() { quit_in_wave "$1" "Wave Started!"; }
play_into_wave_two() { quit_in_wave "$1" "Wave : 2 "; }
# Lost at full speed: the message counts the waves; a key takes it away, the
# next game has not begun when q quits it.
play_lose_then_quit() {
    fastest "$1" && wait_for "$1" "You Lost! You Lasted" || return 1
    lasted=$(screen "$1" | sed -n 's/.*You Lost! You Lasted \([0-9]*\) .*/\1/p')
    press "$1" x && wait_gone "$1" "You Lost!" && press "$1" q
}
# Lost, and quit on the pause panel over the message: the lost game scores
# the waves the message says, and the new game in play had not begun.
play_lose_and_quit_at_message() {
    fastest "$1" && wait_for "$1" "You Lost! You Lasted" || return 1
    lasted=$(screen "$1" | sed -n 's/.*You Lost! You Lasted \([0-9]*\) .*/\1/p')
    press "$1" p && wait_for "$1" Paused && press "$1" q
}
play_quit_at_once() {
    lasted=""
    press "$1" q
}

# Each case: its name, its state folder, the seed, how it is played,
# what the closing line says to do next ("resume": go on with a game left in
# play, or submit its recording; "submit": a lost game's recording can only
# be submitted; "-": nothing, as nothing was recorded), and the start of each
# warning line it must print (| between them).
cases=(
    "wave-two    $shared      5  play_into_wave_two   resume"
    "lost        $shared      6  play_lose_then_quit  submit"
    "at-message  $shared      4  play_lose_and_quit_at_message  submit"
    "not-begun   $shared      7  play_quit_at_once    submit"
    "unmakeable  $unmakeable  8  play_into_wave_one   -  tenlanes: this game is not recorded: cannot make the folder \"$work/plain-file|tenlanes: cannot keep the score in \"$unmakeable/tenlanes/scores\": cannot make the folder \"$work/plain-file"
)

best=0
scored=()  # "waves seed" of each game in the shared table
for entry in "${cases[@]}"; do
    read -r name state seed play goes_on warnings <<<"$entry"
    start_case "$name" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$state" "$game" --seed "$seed"
    wait_for "$name" "Lives : 30" || continue
    lasted=""
    $play "$name" || { fail "$name" "the game could not be played"; continue; }
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name" || continue

    expected=()
    if [ -n "$warnings" ]; then
        IFS='|' read -ra expected <<<"$warnings"
    fi
    if [ -n "$lasted" ]; then
        if [ "$state" = "$shared" ]; then
            scored+=("$lasted $seed")
            [ "$lasted" -gt "$best" ] && best=$lasted
            shown_best=$best
        else
            shown_best=$lasted
        fi
        unit=waves
        [ "$lasted" = 1 ] && unit=wave
        closing="You lasted $lasted $unit. Your best: $shown_best."
        case $goes_on in
            resume) closing+=" Go on with: $game --resume (or --submit)" ;;
            submit) closing+=" Submit it: $game --submit" ;;
        esac
        expected+=("$closing")
    fi
    expected+=("PANE-DONE")
    # What the game printed, after the screen was restored and nowhere else.
    mapfile -t printed < <(after_screen_restored "$name" | sed '/^$/d')
    if [ "${#printed[@]}" != "${#expected[@]}" ]; then
        fail "$name" "after the screen was restored it printed:$(printf '\n  %s' "${printed[@]}")"
        continue
    fi
    for i in "${!expected[@]}"; do
        # The closing line whole; a warning by its start.
        if [[ "${expected[$i]}" == "You lasted "* ]]; then
            [ "${printed[$i]}" = "${expected[$i]}" ]
        else
            [[ "${printed[$i]}" == "${expected[$i]}"* ]]
        fi ||
            fail "$name" "line $((i + 1)) after the screen was restored is '${printed[$i]}', expected '${expected[$i]}'"
    done
    head -c "$(grep -abo $'\e\\[?1049l' "$work/$name/output" | tail -n 1 | cut -d: -f1)" "$work/$name/output" |
        grep -aq -e "You lasted" -e "tenlanes:" && fail "$name" "something was printed while the game had the screen"
done

# The shared table lists the scored games, best first, each with its seed and
# its recording by its name in the recordings folder, where it is and holds
# that seed; no line is wider than 80 columns.
name=table
table=$(XDG_STATE_HOME="$shared" "$game" --scores) || fail "$name" "tenlanes --scores failed"
[ -z "$(awk 'length($0) > 80' <<<"$table")" ] || fail "$name" "tenlanes --scores is wider than 80 columns:
$table"
mapfile -t rows < <(tail -n +2 <<<"$table")
mapfile -t wanted < <(printf '%s\n' "${scored[@]}" | sort -k1,1nr -s)
[ "${#rows[@]}" = "${#wanted[@]}" ] || fail "$name" "tenlanes --scores lists ${#rows[@]} games:
$table"
for i in "${!wanted[@]}"; do
    read -r rank waves ended seedShown recording <<<"${rows[$i]}"
    [ "$waves $seedShown" = "${wanted[$i]}" ] && [ "$rank" = "$((i + 1))" ] ||
        fail "$name" "row $((i + 1)) is '${rows[$i]}', expected waves and seed ${wanted[$i]}"
    [[ "$ended" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z$ ]] || fail "$name" "row $((i + 1)) ended '$ended'"
    [[ "$recording" != */* ]] && grep -qx "seed $seedShown" "$shared/tenlanes/recordings/$recording" ||
        fail "$name" "row $((i + 1)) names the recording '$recording'"
done
# Each game's recording says how it ended.
ends=$(for f in "$shared/tenlanes/recordings/"*.keys; do
    echo "$(sed -n 's/^seed //p' "$f") $(sed -n 's/^end [0-9]* //p' "$f")"
done | sort)
[ "$ends" = $'4 defeat-and-quit\n5 quit\n6 defeat-and-quit\n7 quit' ] || fail "$name" "the recordings ended: $ends"

# A game quit, then resumed and quit again, is one game: the table holds it
# once, with the waves it lasted in the end and the resumed run's recording.
name=resumed
state="$work/$name/state"
start_case "$name" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$state" "$game" --seed 10
if wait_for "$name" "Lives : 30" && play_into_wave_one "$name" && check_status "$name" "exit 0"; then
    first=$(ls "$state"/tenlanes/recordings/*.keys)
    # The resumed game goes on at the speed it was left at.
    start_case "$name-again" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$state" "$game" --resume
    if wait_for "$name-again" "Speed: 5 " && wait_for "$name-again" "Wave : 2 " && press "$name-again" q &&
        wait_ended "$name-again" && check_status "$name-again" "exit 0"; then
        lasted=$(last_picture "$name-again" | sed -n 's/.*#Wave : \([0-9]*\) .*/\1/p')
        printed=$(after_screen_restored "$name-again" | sed '/^$/d')
        [ "$printed" = "You lasted $lasted waves. Your best: $lasted. Go on with: $game --resume (or --submit)"$'\n'"PANE-DONE" ] ||
            fail "$name" "after the resumed game it printed: $printed"
        mapfile -t rows < <(XDG_STATE_HOME="$state" "$game" --scores | tail -n +2)
        read -r rank waves ended seedShown recording <<<"${rows[0]}"
        [ "${#rows[@]}" = 1 ] && [ "$waves $seedShown" = "$lasted 10" ] &&
            [ -f "$state/tenlanes/recordings/$recording" ] && [ "$state/tenlanes/recordings/$recording" != "$first" ] ||
            fail "$name" "the table holds:$(printf '\n  %s' "${rows[@]}") (the first run's recording: $first)"
    fi
fi

# A closed terminal: the game ends with 129 and its recording's end line, and
# is still scored, even when a hang-up signal comes only on its way out (as
# when the game sees the terminal gone before the signal comes, or the shell
# that held the terminal goes after it). Here the game has a session of its
# own, so the terminal going away sends it no signal; the table's lock is
# held, so the game waits for it after the screen is closed, while SIGHUP is
# sent.
name=hangup-on-the-way-out
state="$work/$name/state"
start_case "$name" 80 25 -- setsid env TERM=xterm-256color "$game" --seed 9
if wait_for "$name" "Lives : 30" && fast "$name" && wait_for "$name" "Wave Started!"; then
    exec {lock}>"$state/tenlanes/scores.lock"
    flock -x "$lock"
    tmux_ kill-session -t "$name"
    poll 60 grep -qs '^end [0-9]* hangup$' "$state"/tenlanes/recordings/*.keys || fail "$name" "no end line"
    kill -s HUP "$(pid_of "$name")" 2>/dev/null
    exec {lock}>&-
    poll 60 test -s "$work/$name/status" || fail "$name" "the game never ended"
    check_status "$name" "exit 129"
    [ "$(XDG_STATE_HOME="$state" "$game" --scores | wc -l)" = 2 ] || fail "$name" "the game was not scored"
fi

# A game lost and quit at its message, resumed from its recording: the
# resumed run stands at the message, and the new game played after it is a
# game of its own in the table, beside the lost one's waves.
name=resumed-at-message
state="$work/$name/state"
start_case "$name" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$state" "$game" --seed 12
if wait_for "$name" "Lives : 30" && play_lose_and_quit_at_message "$name" && wait_ended "$name" &&
    check_status "$name" "exit 0"; then
    first=$(ls "$state"/tenlanes/recordings/*.keys)
    start_case "$name-again" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$state" "$game" --resume "$first"
    # After a defeat the speed is 50: nine steps make it 5.
    if wait_for "$name-again" "You Lost! You Lasted $lasted " && press "$name-again" x &&
        wait_gone "$name-again" "You Lost!" && press "$name-again" + + + + + + + + + &&
        wait_for "$name-again" "Speed: 5 " && wait_for "$name-again" "Wave Started!" && press "$name-again" q &&
        wait_ended "$name-again" && check_status "$name-again" "exit 0"; then
        mapfile -t rows < <(XDG_STATE_HOME="$state" "$game" --scores | tail -n +2)
        got=$(for row in "${rows[@]}"; do read -r rank waves ended seedShown recording <<<"$row"; echo "$waves $seedShown"; done)
        [ "$got" = "$lasted 12"$'\n'"1 12" ] || fail "$name" "the message said $lasted waves; the table holds:$(printf '\n  %s' "${rows[@]}")"
    fi
fi

# The terminal closed while a lost game's message waits for its key: the
# game lost is scored with the waves the message says, not as the new
# game's first.
name=hangup-at-the-message
state="$work/$name/state"
start_case "$name" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$state" "$game" --seed 3
if wait_for "$name" "Lives : 30" && fastest "$name" && wait_for "$name" "You Lost! You Lasted"; then
    lasted=$(screen "$name" | sed -n 's/.*You Lost! You Lasted \([0-9]*\) .*/\1/p')
    tmux_ kill-session -t "$name"
    poll 60 test -s "$work/$name/status" || fail "$name" "the game never ended"
    check_status "$name" "exit 129"
    mapfile -t rows < <(XDG_STATE_HOME="$state" "$game" --scores | tail -n +2)
    read -r rank waves ended seedShown recording <<<"${rows[0]:-}"
    [ "${#rows[@]}" = 1 ] && [ "$waves $seedShown" = "$lasted 3" ] ||
        fail "$name" "the message said $lasted waves; the table holds:$(printf '\n  %s' "${rows[@]}")"
    grep -qx 'end [0-9]* hangup' "$state"/tenlanes/recordings/*.keys || fail "$name" "no hang-up end line"
fi

finish
