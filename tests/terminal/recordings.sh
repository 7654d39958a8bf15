#!/usr/bin/env bash
# Recordings of real games in a real terminal, against the simulator: a
# recording replays to the picture the game showed last, also after a kill
# or a hang-up; a resumed game starts from the picture it was left at and
# its new recording replays from the start; --replay shows the recording's
# pictures and stops, pauses and ends as the viewer says, and refuses a
# recording that goes out of step; a recordings folder that cannot be made
# leaves the game playable.
#   recordings.sh TENLANES RUN_AND_REPORT TENLANES_SIM
game=$1
reporter=$2
sim=$3
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pictures.sh"

# The key codes of a recording, in the order of its lines.
key_codes() { awk '/^[0-9]/ { printf "%s ", $2 }' "$1"; }
end_line() { grep '^end ' "$1"; }
last_key_read() { awk '/^[0-9]/ { read = $1 } END { print read }' "$1"; }

# buy_wizard CASE: the Magic Wizard bought and placed on row 3, column 3
# (keys 6 x 8, 13, 4, 6, 13); a placement pass drops the keys it does not
# use, so those go one at a time.
buy_wizard() {
    press "$1" Right Right Right Right Right Right Right Right
    wait_for "$1" "#K# [P]" && press "$1" Enter && wait_row "$1" 2 "*-X" &&
        press "$1" Down && wait_row "$1" 3 "* X" &&
        press "$1" Right && wait_row "$1" 3 "* [X" &&
        press "$1" Enter && wait_row "$1" 3 "* [P"
}
wizard_codes="6 6 6 6 6 6 6 6 13 4 6 13 "
# not_enough CASE: a second wizard cannot be paid for; the message waits.
not_enough() { press "$1" Enter && wait_for "$1" "Not Enough Resources!"; }

# replays_to CASE WHAT PICTURE RECORDING [SIM_ARGUMENT...]: the simulator
# replays the recording and its last picture is PICTURE.
replays_to() {
    local name=$1 what=$2 picture=$3 recording=$4
    shift 4
    sim_screens "$work/$name/replay" --keys "$recording" --ticks 100000 "$@" ||
        { fail "$name" "tenlanes-sim could not replay $what"; return 1; }
    same_picture "$name" "the last picture of $what" "$(last_sim_screen "$work/$name/replay")" "$picture"
}

# The live game and its recording agree. With enemies on the field (the
# seed's own), purchases, a placement, a message and a quit, the simulator
# ends on the game's last picture.
name=live
keys="$work/$name/game.keys"
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --seed 5 --record "$keys"
if wait_for "$name" "Lives : 30"; then
    press "$name" + + + + + + + + + +
    wait_for "$name" "Speed: 20 " && wait_for "$name" "Wave Started!" && buy_wizard "$name" &&
        not_enough "$name" && press "$name" x && wait_gone "$name" "Not Enough Resources!"
    press "$name" q
    if wait_ended "$name" && check_status "$name" "exit 0"; then
        head -n 3 "$keys" | grep -q '^# Ten Lanes [0-9.]* recording, started ' && grep -qx 'seed 5' "$keys" ||
            fail "$name" "the recording begins: $(head -n 3 "$keys")"
        [ "$(key_codes "$keys")" = "10 10 10 10 10 10 10 10 10 10 ${wizard_codes}13 120 8 " ] ||
            fail "$name" "the recording's keys are: $(key_codes "$keys")"
        [ "$(tail -n 1 "$keys")" = "end $(last_key_read "$keys") quit" ] ||
            fail "$name" "the recording ends: $(tail -n 1 "$keys")"
        [ "$(stat -c %a "$keys")" = 600 ] || fail "$name" "the recording's mode is $(stat -c %a "$keys")"
        shown=$(last_picture "$name") && replays_to "$name" "the recording" "$shown" "$keys"
    fi
fi

# A kill or a hang-up, while the game runs or while its message waits,
# leaves a recording that replays to that moment: every key is in it, and
# what ends the game by itself writes the end line. Each case: its name,
# where the game is, the signal, how the game ends, and the end line's HOW
# (- for none).
kills=(
    "kill-running     running  KILL  signal 9   -"
    "kill-message     message  KILL  signal 9   -"
    "hangup-running   running  HUP   exit 129   hangup"
    "hangup-message   message  HUP   exit 129   hangup"
    "term-message     message  TERM  exit 143   signal SIGTERM"
)
for entry in "${kills[@]}"; do
    read -r name where signal how code ending <<<"$entry"
    keys="$work/$name/game.keys"
    start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --seed 11 --record "$keys"
    wait_for "$name" "Lives : 30" && buy_wizard "$name" || continue
    expected_codes=$wizard_codes
    if [ "$where" = message ]; then
        not_enough "$name" || continue
        expected_codes+="13 "
    fi
    kill -s "$signal" "$(pid_of "$name")"
    poll 60 test -s "$work/$name/status" || { fail "$name" "the game outlived the signal"; continue; }
    wait_ended "$name" || continue  # the pane has saved the modes after it
    check_status "$name" "$how $code"
    [ "$(key_codes "$keys")" = "$expected_codes" ] || fail "$name" "the recording's keys are: $(key_codes "$keys")"
    if [ "$ending" = - ]; then
        # Killed: no end line. The game's last picture must be among the
        # simulator's (a running game moves on, and the kill comes at any
        # tick after the last key).
        ! grep -q '^end ' "$keys" || fail "$name" "a killed game wrote: $(end_line "$keys")"
        shown=$(last_picture "$name") || continue
        sim_screens "$work/$name/replay" --keys "$keys" --ticks 3000 || fail "$name" "tenlanes-sim failed"
        if [ "$where" = message ]; then
            same_picture "$name" "the last picture of the recording" "$(last_sim_screen "$work/$name/replay")" "$shown"
        else
            sed -n "/^frame .* read $(last_key_read "$keys")\$/,\$p" "$work/$name/replay" >"$work/$name/after-keys"
            sim_screens_include "$work/$name/after-keys" "$shown" ||
                fail "$name" "no picture of the replay after the last key is the one the game showed:
$shown"
        fi
    else
        # The run ended after the last read it made: the simulator stops there.
        [ "$(end_line "$keys")" = "end $(last_key_read "$keys") $ending" ] || [ "$where" = running ] ||
            fail "$name" "the recording ends: $(end_line "$keys")"
        [ "$(tail -n 1 "$keys")" = "$(end_line "$keys")" ] && [[ "$(end_line "$keys")" == *" $ending" ]] ||
            fail "$name" "the recording ends: $(tail -n 1 "$keys")"
        check_restored "$name"
        shown=$(last_picture "$name") && replays_to "$name" "the recording" "$shown" "$keys"
    fi
done

# key_lines FILE: a recording's key lines.
key_lines() { grep '^[0-9]' "$1"; }

# Resumed after the quit key: the game goes on from where it was quit, and
# the new recording is the old one without its quit key, then the new run's.
# Paused at once and quit from the pause panel, the simulator ends on the
# picture under the panel.
name=resume-quit
state="$work/resume-state"
start_case "$name" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$state" "$game" --seed 13
if wait_for "$name" "Lives : 30" && buy_wizard "$name" && press "$name" q && wait_ended "$name" &&
    check_status "$name" "exit 0"; then
    old=$(ls "$state"/tenlanes/recordings/*.keys)
    new="$work/$name/resumed.keys"
    # Quit before its first wave, it is gone on with by name: a bare --resume
    # takes only a game whose first wave began.
    start_case "$name-again" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$state" "$game" --resume "$old" --record "$new"
    # The wizard and its price: the game the player left.
    wait_row "$name-again" 3 "* [P" && wait_for "$name-again" "Gold : 280 " &&
        press "$name-again" p && wait_for "$name-again" Paused && paused=$(screen "$name-again") &&
        press "$name-again" q && wait_ended "$name-again" && check_status "$name-again" "exit 0"
    [ "$(key_lines "$new")" = "$(key_lines "$old" | sed '$d')" ] && [ "$(tail -n 1 "$old" | cut -d' ' -f3)" = quit ] &&
        [ "$(key_lines "$old" | tail -n 1 | cut -d' ' -f2)" = 8 ] ||
        fail "$name" "the resumed run's keys are not the first run's without its quit key"
    grep -qx 'seed 13' "$new" || fail "$name" "the resumed run's recording has no seed 13"
    [ "$(end_line "$new" | cut -d' ' -f2)" -gt "$(end_line "$old" | cut -d' ' -f2)" ] ||
        fail "$name" "the resumed run ended at $(end_line "$new"), the first at $(end_line "$old")"
    if sim_screens "$work/$name/replay" --keys "$new"; then
        same_picture "$name" "the resumed game's picture outside the pause panel" \
            "$(last_sim_screen "$work/$name/replay" | outside_pause_panel)" "$(outside_pause_panel <<<"$paused")"
    else
        fail "$name" "tenlanes-sim could not replay the resumed run"
    fi
fi

# Resumed from placement mode, quit from the pause panel: the resumed game
# shows the very picture it was left at and stands there; the next pass's
# picture is the simulator's for the new recording so far, and so is the
# last picture once the unit is placed and the game quit.
name=resume-placing
old="$work/$name/placing.keys"
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --seed 17 --record "$old"
if wait_for "$name" "Lives : 30"; then
    press "$name" Right Right Right Right Right Right Right Right
    wait_for "$name" "#K# [P]" && press "$name" Enter && wait_row "$name" 2 "*-X" &&
        press "$name" Down && wait_row "$name" 3 "* X" && left=$(screen "$name") &&
        press "$name" p && wait_for "$name" Paused && press "$name" q &&
        wait_ended "$name" && check_status "$name" "exit 0"
    # Placement passes read keys while none comes: the end comes reads after
    # the last key.
    [ "$(key_codes "$old")" = "6 6 6 6 6 6 6 6 13 4 " ] && [[ "$(tail -n 1 "$old")" =~ ^end\ ([0-9]+)\ quit$ ]] &&
        [ "${BASH_REMATCH[1]}" -ge "$(last_key_read "$old")" ] ||
        fail "$name" "the recording is: $(key_codes "$old") ... $(tail -n 1 "$old")"
    new="$work/$name/resumed.keys"
    start_case "$name-again" 80 25 -- env TERM=xterm-256color "$game" --resume "$old" --record "$new"
    poll 60 screen_is "$name-again" "$left" ||
        same_picture "$name-again" "the resumed picture" "$left" "$(screen "$name-again")"
    press "$name-again" Right && wait_row "$name-again" 3 "* [X" &&
        { sim_screens "$work/$name/so-far" --keys "$new" || fail "$name" "tenlanes-sim failed"; } &&
        same_picture "$name-again" "the next pass's picture" "$(last_sim_screen "$work/$name/so-far")" "$(screen "$name-again")"
    press "$name-again" Enter && wait_row "$name-again" 3 "* [P" && press "$name-again" q &&
        wait_ended "$name-again" && check_status "$name-again" "exit 0" &&
        [ "$(key_codes "$new")" = "6 6 6 6 6 6 6 6 13 4 6 13 8 " ] ||
        fail "$name-again" "the resumed run's keys are: $(key_codes "$new")"
    shown=$(last_picture "$name-again") && replays_to "$name-again" "the resumed run" "$shown" "$new"
fi

# Watching. A short recording (the game sped up to speed 0, then 1,200
# ticks, with the record's digest at tick 1,000) and a long one (3,000 ticks
# at speed 70). The out-of-step one has another digest.
short="$work/short.keys"
long="$work/long.keys"
out_of_step="$work/out-of-step.keys"
{ echo "seed 3"; for read in $(seq 14); do echo "$read 10"; done; echo "20 6"; } >"$short"
digest=$("$sim" --keys "$short" --ticks 1000 --state | sed -n 's/^"digest":"\([0-9a-f]*\)",$/\1/p')
[ -n "$digest" ] || fail watching "no digest from tenlanes-sim --state"
wrong=$(printf '%016x' $(((0x${digest:-0} ^ 1))))
sed "\$a check 1000 $wrong\nend 1200 quit" "$short" >"$out_of_step"
sed -i "\$a check 1000 $digest\nend 1200 quit" "$short"
printf 'seed 3\n20 6\nend 3000 quit\n' >"$long"
sim_screens "$work/short.frames" --keys "$short" --ticks 100000 || fail watching "tenlanes-sim could not replay the short recording"
sim_screens "$work/long.frames" --keys "$long" --ticks 3000 || fail watching "tenlanes-sim could not replay the long one"

# To its end: the last picture stands with the notice over its bottom row,
# until a key.
name=replay-end
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --replay "$short"
if wait_for "$name" "End of the recording"; then
    same_picture "$name" "the picture at the end" "$(last_sim_screen "$work/short.frames" | head -n 24)" \
        "$(screen "$name" | head -n 24)"
    press "$name" x
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
    [ -z "$(ls "$work/$name/state/tenlanes/recordings" 2>/dev/null)" ] || fail "$name" "watching made a recording"
fi

# q stops the long one early; Space pauses it on one of its pictures, and
# goes on.
name=replay-quit
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --replay "$long"
if wait_for "$name" "Next Wave : "; then
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
    ! grep -aq "End of the recording" "$work/$name/output" || fail "$name" "the recording was played to its end"
fi
name=replay-space
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --replay "$long"
if wait_for "$name" "Next Wave : " && press "$name" Space && wait_for "$name" "Replay paused"; then
    paused=$(screen "$name")
    still "$name" "$paused" || fail "$name" "the paused replay moved"
    sim_screens_include "$work/long.frames" "$(head -n 24 <<<"$paused")" 24 ||
        fail "$name" "the paused picture is none of the recording's"
    number=$(sed -n 's/.*#Next Wave : \([0-9]*\) .*/\1/p' <<<"$paused")
    press "$name" Space && wait_gone "$name" "Replay paused" && wait_gone "$name" "Next Wave : $number " &&
        press "$name" q && wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
fi

# A recording that ends with its quit key keeps its last picture with the
# notice too.
name=replay-quit-key
printf 'seed 3\n20 6\n30 8\nend 30 quit\n' >"$work/quit-key.keys"
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --replay "$work/quit-key.keys"
if wait_for "$name" "End of the recording"; then
    press "$name" x
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
fi

# A game killed (no end line, its last line cut short) after a check line
# is resumed from the file, and the player's own play (slower from the
# start) goes on past the next check the old run would have written:
# nothing old checks it. It is scored and recorded, and the new recording
# replays. (Seed 21 loses its first game only at tick 3029.)
name=resume-killed
old="$work/$name/killed.keys"
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --seed 21 --record "$old"
if wait_for "$name" "Lives : 30"; then
    press "$name" + + + + + + + + + + + + + && wait_for "$name" "Speed: 5 "
    poll 120 grep -qs '^check 1000 ' "$old" || fail "$name" "no check line for tick 1000"
    kill -s KILL "$(pid_of "$name")"
    poll 60 test -s "$work/$name/status"
    printf '40' >>"$old"  # the last line, cut short
    next=$(($(grep '^check ' "$old" | tail -n 1 | cut -d' ' -f2) + 1000))
    new="$work/$name/resumed.keys"
    start_case "$name-again" 80 25 -- env TERM=xterm-256color "$game" --resume "$old" --record "$new"
    if wait_for "$name-again" "Speed: 5 " && press "$name-again" - && wait_for "$name-again" "Speed: 10 "; then
        poll 120 grep -qs "^check $next " "$new" || fail "$name" "the resumed game never passed tick $next"
        press "$name-again" q
        wait_ended "$name-again" && check_status "$name-again" "exit 0" && check_restored "$name-again"
        after_screen_restored "$name-again" | grep -q '^You lasted ' || fail "$name" "the resumed game was not scored"
        [ "$(tail -n 1 "$new" | cut -d' ' -f3)" = quit ] || fail "$name" "the new recording ends: $(tail -n 1 "$new")"
        "$sim" --keys "$new" --ticks 1000000 >/dev/null || fail "$name" "tenlanes-sim does not replay the new recording"
    fi
fi

# Catching up with a placement whose next key comes a billion reads later
# ends in bounded time: a clear refusal, status 2, and no recording left.
# Another catch-up is stopped with q.
printf 'seed 5\n1 13\n999999999 9\n' >"$work/far-gap.keys"
name=resume-far-gap
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --resume "$work/far-gap.keys"
wait_for "$name" "q stops."
# The catch-up may take minutes; then the pane saves its modes and says so.
if poll 300 test -s "$work/$name/status"; then
    wait_ended "$name" && check_status "$name" "exit 2" && check_restored "$name"
    [[ "$(after_screen_restored "$name" | sed '/^$/d')" =~ ^"tenlanes: cannot resume \"$work/far-gap.keys\": placement found no key in 1000000 passes in a row, up to read "[0-9]+"; its next key comes too late"$'\n'PANE-DONE$ ]] ||
        fail "$name" "after the screen was restored it printed: $(after_screen_restored "$name")"
    [ -z "$(ls "$work/$name/state/tenlanes/recordings" 2>/dev/null)" ] || fail "$name" "a recording was left"
else
    fail "$name" "the catch-up did not end within 300 seconds"
fi
name=resume-far-gap-q
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --resume "$work/far-gap.keys"
if wait_for "$name" "q stops."; then
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
    [ -z "$(ls "$work/$name/state/tenlanes/recordings" 2>/dev/null)" ] || fail "$name" "a recording was left"
fi

# Two resumes of one recording at once: the second is refused, so the game
# keeps one place in the table.
name=resume-twice
both="$work/$name/both.keys"
mkdir -p "$work/$name"
printf 'seed 5\n20 6\nend 40 quit\n' >"$both"
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --resume "$both"
if wait_for "$name" "Lives : 30"; then
    start_case "$name-second" 80 25 -- env TERM=xterm-256color "$game" --resume "$both"
    wait_ended "$name-second" && check_status "$name-second" "exit 2"
    grep -aq "tenlanes: cannot resume \"$both\": another tenlanes is playing it or going on with it" \
        "$work/$name-second/output" || fail "$name-second" "it printed: $(cat "$work/$name-second/output")"
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0"
fi

# Out of step, watched or resumed: status 3 and one line naming the tick,
# after the screen is restored; a resumed run leaves no recording of its own.
steps=(
    "replay-out-of-step  --replay  tenlanes: \"$out_of_step\": out of step at tick 1000: the recording says $wrong, this game gives $digest"
    "resume-out-of-step  --resume  tenlanes: cannot resume \"$out_of_step\": out of step at tick 1000: the recording says $wrong, this game gives $digest"
)
for entry in "${steps[@]}"; do
    read -r name option message <<<"$entry"
    start_case "$name" 80 25 -- env TERM=xterm-256color "$game" "$option" "$out_of_step"
    wait_ended "$name" && check_status "$name" "exit 3" && check_restored "$name" || continue
    [ "$(after_screen_restored "$name" | sed '/^$/d')" = "$message"$'\nPANE-DONE' ] ||
        fail "$name" "after the screen was restored it printed: $(after_screen_restored "$name")"
    [ -z "$(ls "$work/$name/state/tenlanes/recordings" 2>/dev/null)" ] || fail "$name" "a recording was left"
done

# A recording the command line names that cannot be written is refused
# before the screen opens.
name=unwritable-file
touch "$work/plain-file"
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" "--record=$work/plain-file/game.keys"
wait_ended "$name" && check_status "$name" "exit 2"
[ "$(sed -e '/^$/d' -e 's/\r$//' "$work/$name/output")" = "tenlanes: cannot record to \"$work/plain-file/game.keys\": its folder: Not a directory"$'\nPANE-DONE' ] ||
    fail "$name" "it printed: $(cat "$work/$name/output")"

# Recordings that cannot be written: the game plays, and says so in one line
# once the screen is restored.
unwritable=(
    "unmakeable-folder  env XDG_STATE_HOME=$work/plain-file/state  tenlanes: this game is not recorded: cannot make the folder \"$work/plain-file/state\": Not a directory"
)
touch "$work/plain-file"
for entry in "${unwritable[@]}"; do
    read -r name how message <<<"$entry"
    if [ "$how" = env ]; then
        read -r name how setting message <<<"$entry"
        start_case "$name" 80 25 -- env TERM=xterm-256color "$setting" "$game"
    else
        start_case "$name" 80 25 -- env TERM=xterm-256color "$game" "$how"
    fi
    wait_for "$name" "Lives : 30" && press "$name" Right && wait_for "$name" "#W# [M]" && press "$name" q &&
        wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name" || continue
    [ "$(after_screen_restored "$name" | sed '/^$/d')" = "$message"$'\nPANE-DONE' ] ||
        fail "$name" "after the screen was restored it printed: $(after_screen_restored "$name")"
done

finish
