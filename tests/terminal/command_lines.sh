#!/usr/bin/env bash
# The command lines of tenlanes and tenlanes-sim, run as the real programs.
# Refusals come before the terminal is touched, so those cases need none:
# each gives its exit status and exactly one line. Then, in a terminal,
# tenlanes --seed 5 shows the first picture that tenlanes-sim --seed 5 shows.
#   command_lines.sh TENLANES RUN_AND_REPORT TENLANES_SIM VERSION
game=$1
reporter=$2
sim=$3
version=$4
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pictures.sh"

# Recordings that cannot be played, and one that ended in a crash.
files="$work/files"
mkdir -p "$files"
printf 'seed 5\n1 6\nx y\n' >"$files/bad-line.keys"
printf '# a recording\nseed 99999999999\n' >"$files/bad-seed.keys"
printf 'seed 5\n2 6\ncheck 3 0123456789abcdeg\n' >"$files/bad-check.keys"
printf 'seed 5\n2 6\nend 1 quit\n' >"$files/key-after-end.keys"
printf 'seed 5\n2 6\nend 5 crash SIGSEGV\n' >"$files/crashed.keys"

# Each case: its name, the program (game or sim), its arguments, the exit
# status, and what it prints: "out:TEXT", the first line of standard output
# with nothing on standard error, or "err:TEXT", the one line of standard
# error with nothing on standard output. @files@ stands for the folder of the
# recordings above, @state@ for the case's state folder. Standard input is
# /dev/null and XDG_STATE_HOME a fresh folder.
cases=(
    "help          | game | --help                   | 0 | out:Usage: tenlanes [--seed N] [--record FILE | --no-record]"
    "help-short    | game | -h                       | 0 | out:Usage: tenlanes [--seed N] [--record FILE | --no-record]"
    "help-wins     | game | --scores --seed 5 --help | 0 | out:Usage: tenlanes [--seed N] [--record FILE | --no-record]"
    "version       | game | --version                | 0 | out:tenlanes $version"
    "scores-none   | game | --scores                 | 0 | out:No games scored yet."
    "scores-prefix | game | --sc                     | 0 | out:No games scored yet."
    "operand       | game | foo                      | 2 | err:tenlanes: unexpected argument \"foo\" (see tenlanes --help)"
    "unknown       | game | --bogus                  | 2 | err:tenlanes: unknown option \"--bogus\" (see tenlanes --help)"
    "unknown-short | game | -x                       | 2 | err:tenlanes: unknown option \"-x\" (see tenlanes --help)"
    "seed-missing  | game | --seed                   | 2 | err:tenlanes: --seed: missing value (see tenlanes --help)"
    "seed-word     | game | --seed x                 | 2 | err:tenlanes: --seed: not a whole number from 0 to 4294967295: \"x\" (see tenlanes --help)"
    "seed-large    | game | --seed=4294967296        | 2 | err:tenlanes: --seed: not a whole number from 0 to 4294967295: \"4294967296\" (see tenlanes --help)"
    "seed-negative | game | --seed=-1                | 2 | err:tenlanes: --seed: not a whole number from 0 to 4294967295: \"-1\" (see tenlanes --help)"
    "flag-value    | game | --no-record=yes          | 2 | err:tenlanes: --no-record takes no value: \"--no-record=yes\" (see tenlanes --help)"
    "record-twice  | game | --record a --no-record   | 2 | err:tenlanes: --no-record cannot be used with --record (see tenlanes --help)"
    "scores-alone  | game | --seed 5 --scores        | 2 | err:tenlanes: --scores cannot be used with --seed (see tenlanes --help)"
    "replay-alone  | game | --replay a --seed 5      | 2 | err:tenlanes: --seed cannot be used with --replay (see tenlanes --help)"
    "resume-seed   | game | --resume --seed=5        | 2 | err:tenlanes: --seed cannot be used with --resume (see tenlanes --help)"
    "replay-none   | game | --replay                 | 2 | err:tenlanes: --replay: missing value (see tenlanes --help)"
    # A recording that cannot be made is refused before the terminal too.
    "record-nowhere| game | --record @files@/none/a.keys | 2 | err:tenlanes: cannot record to \"@files@/none/a.keys\": its folder: No such file or directory"
    "record-folder | game | --record @files@         | 2 | err:tenlanes: cannot record to \"@files@\": it is not a regular file"
    # Accepted in both forms: what stops these is the missing terminal.
    "seed-space    | game | --seed 5                 | 2 | err:tenlanes: standard input is not a terminal: start the game from a terminal, with its input not redirected"
    "seed-equals   | game | --seed=5 --no-record     | 2 | err:tenlanes: standard input is not a terminal: start the game from a terminal, with its input not redirected"
    # Recordings that cannot be played are refused before the terminal.
    "bad-line      | game | --replay @files@/bad-line.keys      | 2 | err:tenlanes: \"@files@/bad-line.keys\":3: bad line: expected READ CODE, or a seed, check or end line: \"x y\""
    "bad-seed      | game | --replay @files@/bad-seed.keys      | 2 | err:tenlanes: \"@files@/bad-seed.keys\":2: bad line: the seed is not a whole number from 0 to 4294967295: \"99999999999\""
    "bad-check     | game | --replay @files@/bad-check.keys     | 2 | err:tenlanes: \"@files@/bad-check.keys\":3: bad line: DIGEST is not 16 hex digits 0-9 a-f: \"0123456789abcdeg\""
    "key-after-end | game | --replay @files@/key-after-end.keys | 2 | err:tenlanes: \"@files@/key-after-end.keys\":3: bad line: a key comes after the end, at read 2: \"end 1 quit\""
    "missing       | game | --replay @files@/missing.keys       | 2 | err:tenlanes: cannot read the recording \"@files@/missing.keys\": No such file or directory"
    "folder        | game | --replay @files@                    | 2 | err:tenlanes: cannot read the recording \"@files@\": Is a directory"
    "resume-bad    | game | --resume @files@/bad-seed.keys      | 2 | err:tenlanes: \"@files@/bad-seed.keys\":2: bad line: the seed is not a whole number from 0 to 4294967295: \"99999999999\""
    "resume-folder | game | --resume=@files@                    | 2 | err:tenlanes: cannot read the recording \"@files@\": Is a directory"
    "resume-none   | game | --resume                            | 2 | err:tenlanes: nothing to resume: no recording in \"@state@/tenlanes/recordings\" of a game begun ended by quitting, a hang-up or a signal (a crashed one, or one quit before its first wave: --resume FILE)"
    # A crashed game is resumed only when named; then the terminal is next.
    "resume-crash  | game | --resume @files@/crashed.keys       | 2 | err:tenlanes: standard input is not a terminal: start the game from a terminal, with its input not redirected"
    # The day's seed, printed for any date; the game of the day needs a terminal.
    "daily-seed-1970 | game | --daily-seed 1970-01-01  | 0 | out:3793791033"
    "daily-seed-eq   | game | --daily-seed=2026-12-17  | 0 | out:3718901348"
    "daily-seed-bad  | game | --daily-seed 2026-02-29  | 2 | err:tenlanes: --daily-seed: not a date YYYY-MM-DD from 1970-01-01 to 9999-12-31: \"2026-02-29\" (see tenlanes --help)"
    "daily-seed-word | game | --daily-seed today       | 2 | err:tenlanes: --daily-seed: not a date YYYY-MM-DD from 1970-01-01 to 9999-12-31: \"today\" (see tenlanes --help)"
    "daily-seed-not  | game | --daily-seed --daily     | 2 | err:tenlanes: --daily cannot be used with --daily-seed (see tenlanes --help)"
    "daily-and-seed  | game | --daily --seed 5         | 2 | err:tenlanes: --seed cannot be used with --daily (see tenlanes --help)"
    "daily           | game | --daily                  | 2 | err:tenlanes: standard input is not a terminal: start the game from a terminal, with its input not redirected"
    # A game shared as it is played: what cannot be shared is refused before
    # the terminal; a good server and name leave the terminal to refuse.
    "share-replay    | game | --share --replay a       | 2 | err:tenlanes: --replay cannot be used with --share (see tenlanes --help)"
    "share-server    | game | --share --server ftp://x --name Ann | 2 | err:tenlanes: --server: not a server's address: \"ftp://x\": expected http:// or https://"
    "share-name      | game | --share --server http://127.0.0.1:9 --name abcdefghijklmnopqrstuvwxyz | 2 | err:tenlanes: --name: the name is longer than 24 characters: \"abcdefghijklmnopqrstuvwxyz\""
    "share-good      | game | --share --server http://127.0.0.1:9 --name Ann | 2 | err:tenlanes: standard input is not a terminal: start the game from a terminal, with its input not redirected"
    "server-alone    | game | --server http://127.0.0.1:9 --seed 5 | 2 | err:tenlanes: --seed cannot be used with --server (see tenlanes --help)"
    "watch-bad       | game | --watch http://h/games/7  | 2 | err:tenlanes: --watch: not the address of a game on a server: \"http://h/games/7\": expected http://HOST:PORT/live/ID (see tenlanes --help)"
    "sim-help      | sim  | --help                   | 0 | out:Usage: tenlanes-sim [--seed N] [--keys FILE] [--ticks N] [--frames] [--state]"
    "sim-help-short| sim  | -h                       | 0 | out:Usage: tenlanes-sim [--seed N] [--keys FILE] [--ticks N] [--frames] [--state]"
    "sim-version   | sim  | --version                | 0 | out:tenlanes-sim $version"
    "sim-equals    | sim  | --seed=5 --ticks=0 --state | 0 | out:{"
    "sim-prefix    | sim  | --se 5 --t 0 --st        | 0 | out:{"
    "sim-operand   | sim  | 5                        | 2 | err:tenlanes-sim: unexpected argument \"5\" (see tenlanes-sim --help)"
    "sim-flag-value| sim  | --frames=1               | 2 | err:tenlanes-sim: --frames takes no value: \"--frames=1\" (see tenlanes-sim --help)"
    "sim-ticks     | sim  | --ticks=2147483648       | 2 | err:tenlanes-sim: --ticks: not a whole number from 0 to 2147483647: \"2147483648\" (see tenlanes-sim --help)"
    "sim-keys      | sim  | --keys                   | 2 | err:tenlanes-sim: --keys: missing value (see tenlanes-sim --help)"
    "sim-bad-seed  | sim  | --keys @files@/bad-seed.keys   | 2 | err:tenlanes-sim: \"@files@/bad-seed.keys\":2: bad line: the seed is not a whole number from 0 to 4294967295: \"99999999999\""
    "sim-folder    | sim  | --keys=@files@                 | 2 | err:tenlanes-sim: cannot read key file \"@files@\": Is a directory"
)

trim() { sed -e 's/^ *//' -e 's/ *$//' <<<"$1"; }

for entry in "${cases[@]}"; do
    IFS='|' read -r name program words status expected <<<"$entry"
    name=$(trim "$name")
    program=$(trim "$program")
    status=$(trim "$status")
    expected=$(trim "$expected")
    dir="$work/$name"
    mkdir -p "$dir"
    expected=${expected//@files@/$files}
    expected=${expected//@state@/$dir/state}
    words=${words//@files@/$files}
    read -ra args <<<"$words"
    binary=$game
    [ "$program" = sim ] && binary=$sim
    XDG_STATE_HOME="$dir/state" "$binary" "${args[@]}" </dev/null >"$dir/out" 2>"$dir/err"
    got=$?
    [ "$got" = "$status" ] || fail "$name" "ended with status $got, expected $status"
    case $expected in
        out:*)
            [ "$(head -n 1 "$dir/out")" = "${expected#out:}" ] ||
                fail "$name" "standard output begins: $(head -n 1 "$dir/out")"
            [ -s "$dir/err" ] && fail "$name" "standard error holds: $(cat "$dir/err")"
            ;;
        err:*)
            [ "$(cat "$dir/err")" = "${expected#err:}" ] && [ "$(wc -l <"$dir/err")" = 1 ] ||
                fail "$name" "standard error holds: $(cat "$dir/err")"
            [ -s "$dir/out" ] && fail "$name" "standard output holds: $(head -c 200 "$dir/out")"
            ;;
    esac
done

# A recording whose check line lies beyond its end is refused alike by the
# simulator and by --replay (after its last picture): status 3, one line
# that differs only in the program's name.
printf 'seed 5\n3 8\ncheck 1000 0123456789abcdef\nend 3 quit\n' >"$files/check-after-end.keys"
name=check-after-end
"$sim" --keys "$files/check-after-end.keys" >/dev/null 2>"$work/$name.sim-err"
[ "$?" = 3 ] || fail "$name" "tenlanes-sim ended with status $?"
start_case "$name" 80 25 --err "$work/$name.err" -- env TERM=xterm-256color "$game" --replay "$files/check-after-end.keys"
if wait_for "$name" "End of the recording"; then
    press "$name" x
    wait_ended "$name" && check_status "$name" "exit 3" && check_restored "$name"
    [ "$(sed 's/^tenlanes: //' "$work/$name.err")" = "$(sed 's/^tenlanes-sim: //' "$work/$name.sim-err")" ] ||
        fail "$name" "tenlanes said '$(cat "$work/$name.err")', tenlanes-sim '$(cat "$work/$name.sim-err")'"
fi

# --replay - with the terminal on standard input would read the player's
# keys as the recording: it is refused.
name=replay-terminal
start_case "$name" 80 25 --err "$work/$name.err" -- env TERM=xterm-256color "$game" --replay -
wait_ended "$name" && check_status "$name" "exit 2"
[ "$(cat "$work/$name.err")" = "tenlanes: --replay -: standard input is the terminal; name the recording's file" ] ||
    fail "$name" "it said: $(cat "$work/$name.err")"

# --seed 5 and --seed=5 are the same game in the simulator.
[ "$("$sim" --seed 5 --ticks 700 --state)" = "$("$sim" --seed=5 --ticks=700 --state)" ] ||
    fail seed-forms "tenlanes-sim --seed 5 and --seed=5 play different games"

# The first picture of tenlanes --seed 5 is the simulator's. Three p typed
# before the game starts: the first read pauses (nothing drawn yet), the
# second p goes on, tick 1 draws the first picture, and the third p pauses
# at the next read, over that picture. Apart from the pause panel, the
# screen must then be the simulator's frame of tick 1.
name=first-picture
sim_screens "$work/first.frames" --seed 5 --ticks 1 || fail "$name" "tenlanes-sim failed"
expected=$(last_sim_screen "$work/first.frames" | outside_pause_panel)
shows_first_picture() { [ "$(screen "$name" | outside_pause_panel)" = "$expected" ] && shows "$name" Paused; }
start_case "$name" 80 25 --type ppp -- env TERM=xterm-256color "$game" --seed 5 --no-record
poll 60 shows_first_picture ||
    same_picture "$name" "the first picture" "$expected" "$(screen "$name" | outside_pause_panel)"
tmux_ send-keys -t "$name" q
wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"

# tenlanes --daily plays the seed --daily-seed prints for today, which is the
# simulator's game of that seed (the day may turn while the test runs: then
# the day before or after is as good).
name=daily-picture
before=$("$game" --daily-seed)
start_case "$name" 80 25 --type ppp -- env TERM=xterm-256color "$game" --daily --no-record
after=$("$game" --daily-seed)
expected_daily=()
for seed in "$before" "$after"; do
    sim_screens "$work/daily-$seed.frames" --seed "$seed" --ticks 1 || fail "$name" "tenlanes-sim failed"
    expected_daily+=("$(last_sim_screen "$work/daily-$seed.frames" | outside_pause_panel)")
done
daily_picture() {
    local shown
    shown=$(screen "$name" | outside_pause_panel)
    [ "$shown" = "${expected_daily[0]}" ] || [ "$shown" = "${expected_daily[1]}" ]
}
shows_daily_picture() { shows "$name" Paused && daily_picture; }
poll 60 shows_daily_picture || fail "$name" "the game is not the simulator's game of seed $before"
tmux_ send-keys -t "$name" q
wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"

finish
