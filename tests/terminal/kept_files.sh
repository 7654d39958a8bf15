#!/usr/bin/env bash
# What the player names on the command line, and the game's own files, are
# never destroyed by a run that leaves nothing better in their place. Each
# case runs the real game in a real terminal and checks what must not change
# (a checksum of every file it may touch, the score table's entries, the
# terminal's modes) as well as the message and the exit status. Then the
# file systems that will not take a write (mounted read-only, or full) in a
# mount namespace of the case's own, and a recording from a pipe, whose
# viewer's keys come from the terminal.
#   kept_files.sh TENLANES RUN_AND_REPORT TENLANES_SIM
game=$1
reporter=$2
sim=$3
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pictures.sh"

fast() { press "$1" + + + + + + + + + + + + + && wait_for "$1" "Speed: 5 "; }
table_line() { printf '%s\t2026-01-01T00:00:00Z\t%s\t%s\n' "$1" "$2" "$3"; }

# sums DIR: the names, modes and contents of everything under DIR.
sums() { (cd "$1" && find . -printf '%p %m %s\n' | sort && find . -type f -print0 | sort -z | xargs -0 -r md5sum) | md5sum; }

# prepare CASE: the case's files: a state folder with a score table, its
# lock and a recording, and a folder of the player's own with a recording
# that can be gone on with (a game left in its first wave), the same file
# under a second name, and one whose check line cannot be met.
prepare() {
    local dir="$work/$1"
    mkdir -p "$dir/state/tenlanes/recordings" "$dir/files"
    chmod 0700 "$dir/state" "$dir/state/tenlanes" "$dir/state/tenlanes/recordings"
    { echo '# tenlanes scores: waves, ended (UTC), seed, recording'; table_line 40 3 -; } >"$dir/state/tenlanes/scores"
    : >"$dir/state/tenlanes/scores.lock"
    printf 'seed 9\nend 350 quit\n' >"$dir/state/tenlanes/recordings/2026-01-01T000000Z.keys"
    printf '# the player'"'"'s own\nseed 5\nend 400 quit\n' >"$dir/files/game.keys"
    ln "$dir/files/game.keys" "$dir/files/same.keys"
    printf 'seed 5\ncheck 10 0123456789abcdef\nend 400 quit\n' >"$dir/files/astray.keys"
}

# expect_line CASE TEXT: standard error is the one line TEXT.
expect_line() {
    local got
    got=$(cat "$work/$1/stderr")
    [ "$got" = "$2" ] || fail "$1" "standard error holds: $got
expected: $2"
}

# Refused before the screen opens: one line, exit 2, the terminal never
# written to, nothing changed. Each case: its name, the words after the
# program (@dir@ is the case's folder, @game@ the program) and the line.
# "--resume -" reads the player's file from standard input.
refusals=(
    "resume-record-same | --resume @dir@/files/game.keys --record @dir@/files/game.keys | tenlanes: --record names the recording that --resume goes on with, and would take it away; to go on with that game, run: @game@ --resume @dir@/files/game.keys (without --record: its new recording goes to the recordings folder)"
    "resume-record-link | --resume @dir@/files/game.keys --record @dir@/files/same.keys | tenlanes: --record names the recording that --resume goes on with, and would take it away; to go on with that game, run: @game@ --resume @dir@/files/game.keys (without --record: its new recording goes to the recordings folder)"
    "resume-stdin-same  | --resume - --record @dir@/files/game.keys | tenlanes: --record names the recording that --resume goes on with, and would take it away; to go on with that game, run: @game@ --resume - (without --record: its new recording goes to the recordings folder)"
    "record-scores      | --record @dir@/state/tenlanes/scores | tenlanes: cannot record to \"@dir@/state/tenlanes/scores\": it would be among the game's own files in \"@dir@/state/tenlanes\"; name a file elsewhere"
    "record-lock        | --seed 3 --record @dir@/state/tenlanes/scores.lock | tenlanes: cannot record to \"@dir@/state/tenlanes/scores.lock\": it would be among the game's own files in \"@dir@/state/tenlanes\"; name a file elsewhere"
    "record-recording   | --record @dir@/state/tenlanes/recordings/2026-01-01T000000Z.keys | tenlanes: cannot record to \"@dir@/state/tenlanes/recordings/2026-01-01T000000Z.keys\": it would be among the game's own files in \"@dir@/state/tenlanes/recordings\"; name a file elsewhere"
    "resume-own-newest  | --resume --record @dir@/state/tenlanes/recordings/2026-01-01T000000Z.keys | tenlanes: cannot record to \"@dir@/state/tenlanes/recordings/2026-01-01T000000Z.keys\": it would be among the game's own files in \"@dir@/state/tenlanes/recordings\"; name a file elsewhere"
)
for entry in "${refusals[@]}"; do
    IFS='|' read -r name words message <<<"$entry"
    name=$(sed -e 's/ *$//' <<<"$name")
    dir="$work/$name"
    prepare "$name"
    words=${words//@dir@/$dir}
    message=$(sed -e 's/^ *//' <<<"${message//@dir@/$dir}")
    message=${message//@game@/$game}
    read -ra args <<<"$words"
    options=(--err "$dir/stderr")
    [ "${args[1]}" = - ] && options+=(--in "$dir/files/game.keys")
    before_state=$(sums "$dir/state") before_files=$(sums "$dir/files")
    start_case "$name" 80 25 "${options[@]}" -- env TERM=xterm-256color XDG_STATE_HOME="$dir/state" "$game" "${args[@]}"
    wait_ended "$name" || continue
    check_status "$name" "exit 2"
    check_restored "$name"
    expect_line "$name" "$message"
    [ "$(cat "$dir/output")" = "PANE-DONE"$'\r' ] || fail "$name" "the terminal was written to"
    [ "$(sums "$dir/state")" = "$before_state" ] || fail "$name" "the state folder changed: $(ls -lR "$dir/state")"
    [ "$(sums "$dir/files")" = "$before_files" ] || fail "$name" "the player's files changed: $(ls -l "$dir/files")"
done

# A relative --record in a working folder that was removed: one line, no
# abort.
name=record-gone-folder
dir="$work/$name"
prepare "$name"
mkdir "$dir/gone"
start_case "$name" 80 25 --err "$dir/stderr" -- env TERM=xterm-256color XDG_STATE_HOME="$dir/state" \
    sh -c 'cd "$1" && rmdir "$1" && exec "$2" --record x.keys' sh "$dir/gone" "$game"
if wait_ended "$name"; then
    check_status "$name" "exit 2"
    check_restored "$name"
    expect_line "$name" 'tenlanes: cannot record to "x.keys": the working folder cannot be found (No such file or directory); name the file by its full path'
fi

# Two games never write one file: while one plays into FILE, a second
# --record FILE is refused and FILE keeps what the first wrote.
name=record-held
dir="$work/$name"
prepare "$name"
start_case "$name" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$dir/state" "$game" --seed 5 --record "$dir/files/held.keys"
if wait_for "$name" "Lives : 30"; then
    held_sum=$(md5sum <"$dir/files/held.keys")
    start_case "$name-second" 80 25 --err "$work/$name-second/stderr" -- \
        env TERM=xterm-256color XDG_STATE_HOME="$dir/state" "$game" --seed 6 --record "$dir/files/held.keys"
    if wait_ended "$name-second"; then
        check_status "$name-second" "exit 2"
        check_restored "$name-second"
        expect_line "$name-second" "tenlanes: cannot record to \"$dir/files/held.keys\": another tenlanes is writing it or going on with it; name another file, or try again once it has ended"
        [ "$(md5sum <"$dir/files/held.keys")" = "$held_sum" ] || fail "$name-second" "the first game's recording changed"
    fi
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && grep -qx 'seed 5' "$dir/files/held.keys" ||
        fail "$name" "the first game's recording is not its own: $(cat "$dir/files/held.keys")"
fi

# A run that ends with nothing of its own leaves a file --record named as it
# was: a resumed game that goes out of step while catching up (exit 3), and
# nothing is left beside it. A run that plays replaces it whole.
name=record-astray
dir="$work/$name"
prepare "$name"
before_files=$(sums "$dir/files")
start_case "$name" 80 25 --err "$dir/stderr" -- env TERM=xterm-256color XDG_STATE_HOME="$dir/state" \
    "$game" --resume "$dir/files/astray.keys" --record "$dir/files/game.keys"
if wait_ended "$name"; then
    check_status "$name" "exit 3"
    check_restored "$name"
    [[ "$(cat "$dir/stderr")" == "tenlanes: cannot resume \"$dir/files/astray.keys\": out of step at tick 10: "* ]] ||
        fail "$name" "standard error holds: $(cat "$dir/stderr")"
    [ "$(sums "$dir/files")" = "$before_files" ] || fail "$name" "the player's files changed: $(ls -l "$dir/files")"
fi

name=record-replaced
dir="$work/$name"
prepare "$name"
start_case "$name" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$dir/state" "$game" --seed 8 --record "$dir/files/game.keys"
if wait_for "$name" "Lives : 30"; then
    press "$name" q
    if wait_ended "$name" && check_status "$name" "exit 0"; then
        grep -qx 'seed 8' "$dir/files/game.keys" && [[ "$(tail -n 1 "$dir/files/game.keys")" == "end "*" quit" ]] ||
            fail "$name" "the file holds: $(cat "$dir/files/game.keys")"
        [ "$(ls "$dir/files")" = $'astray.keys\ngame.keys\nsame.keys' ] || fail "$name" "the folder holds: $(ls "$dir/files")"
        # The other name of the file that was there still holds it.
        grep -qx 'seed 5' "$dir/files/same.keys" || fail "$name" "the old file changed under its other name"
    fi
fi

# A recording from a pipe, as a pager takes a text: the viewer's keys come
# from the terminal. --replay - shows it to its end; --resume - catches up
# and gives the game to the player.
name=replay-pipe
dir="$work/$name"
mkdir -p "$dir"
printf 'seed 5\n30 8\nend 30 quit\n' >"$dir/short.keys"
start_case "$name" 80 25 -- env TERM=xterm-256color sh -c 'cat "$1" | "$2" --replay -' sh "$dir/short.keys" "$game"
if wait_for "$name" "End of the recording: any key closes it."; then
    press "$name" x
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
fi
name=resume-pipe
dir="$work/$name"
prepare "$name"
start_case "$name" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$dir/state" \
    sh -c 'cat "$1" | "$2" --resume - --no-record' sh "$dir/files/game.keys" "$game"
if wait_for "$name" "Lives : 30" && wait_for "$name" "Wave Started!"; then
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
fi

# tenlanes --resume takes the game the closing line offered: after a game
# left in its first wave and a newer one quit before its first wave (not
# scored, not offered), the first.
name=resume-begun
dir="$work/$name"
mkdir -p "$dir/state"
start_case "$name" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$dir/state" "$game" --seed 5
if wait_for "$name" "Lives : 30" && fast "$name" && wait_for "$name" "Wave Started!"; then
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0"
    start_case "$name-unbegun" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$dir/state" "$game" --seed 6
    wait_for "$name-unbegun" "Lives : 30" && press "$name-unbegun" q
    wait_ended "$name-unbegun" && check_status "$name-unbegun" "exit 0"
    printed=$(after_screen_restored "$name-unbegun" | sed '/^$/d')
    [ "$printed" = PANE-DONE ] || fail "$name-unbegun" "a game quit before its first wave printed: $printed"
    start_case "$name-again" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$dir/state" "$game" --resume
    if wait_for "$name-again" "Wave Started!"; then
        press "$name-again" q
        wait_ended "$name-again" && check_status "$name-again" "exit 0"
        newest=$(ls -t "$dir/state/tenlanes/recordings"/*.keys | head -n 1)
        grep -qx 'seed 5' "$newest" || fail "$name-again" "the resumed game is not the one left in play: $(head -n 3 "$newest")"
    fi
fi

# Pruning passes by a recording a running game holds: a paused game whose
# recording is the oldest of 51 keeps it while a second game prunes.
name=prune-held
dir="$work/$name"
recordings="$dir/state/tenlanes/recordings"
mkdir -p "$recordings"
chmod -R 0700 "$dir/state"
for n in $(seq 50); do
    f="$recordings/2020-01-01T$(printf '%06d' "$n")Z.keys"
    printf 'seed %s\nend 1 quit\n' "$((1000 + n))" >"$f"
    touch -d "2020-01-01 00:00:$((n % 60))" "$f"
done
start_case "$name" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$dir/state" "$game" --seed 21
if wait_for "$name" "Lives : 30" && press "$name" p && wait_for "$name" Paused; then
    paused=$(grep -lx 'seed 21' "$recordings"/*.keys)
    touch -d "2000-01-01" "$paused"
    start_case "$name-second" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$dir/state" "$game" --seed 22
    wait_for "$name-second" "Lives : 30" && press "$name-second" q
    wait_ended "$name-second" && check_status "$name-second" "exit 0"
    [ -e "$paused" ] || fail "$name-second" "the paused game's recording was removed"
    [ "$(ls "$recordings" | wc -l)" = 51 ] || fail "$name-second" "the folder holds $(ls "$recordings" | wc -l) recordings"
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0"
    [[ "$(tail -n 1 "$paused" 2>/dev/null)" == "end "*" quit" ]] || fail "$name" "the paused game's recording ends: $(tail -n 1 "$paused" 2>&1)"
fi

# No exception leaves either program: memory that runs out while a long
# recording is read ends each with one line and status 1, the terminal as
# it was. (Not under a sanitizer, which needs more address space than the
# limit leaves.)
if ! grep -q __asan_init "$game"; then
    name=out-of-memory
    dir="$work/$name"
    mkdir -p "$dir"
    seq 1 3000000 | sed 's/$/ 6/' >"$dir/long.keys"
    start_case "$name" 80 25 --err "$dir/stderr" -- env TERM=xterm-256color \
        sh -c 'ulimit -v 90000 && exec "$1" --replay "$2"' sh "$game" "$dir/long.keys"
    if wait_ended "$name"; then
        check_status "$name" "exit 1"
        check_restored "$name"
        expect_line "$name" "tenlanes: cannot go on: std::bad_alloc"
    fi
    got=$(sh -c 'ulimit -v 90000 && exec "$1" --keys "$2" --ticks 10' sh "$sim" "$dir/long.keys" 2>&1 >/dev/null)
    status=$?
    [ "$status" = 1 ] && [ "$got" = "tenlanes-sim: cannot go on: std::bad_alloc" ] ||
        fail "$name" "tenlanes-sim ended with $status: $got"
fi

# File systems that take no write, each in a mount namespace of the case's
# own (as root; or a user namespace where that is all there is).
if unshare -m true 2>/dev/null; then
    namespace=(unshare -m)
elif unshare -rm true 2>/dev/null; then
    namespace=(unshare -rm)
else
    echo "no mount namespace here: the read-only and full file system cases are not run" >&2
    finish
    exit
fi

# Read-only: the table is still read. --scores prints it; a game plays, and
# its closing line gives the best as it was read.
name=read-only-scores
dir="$work/$name"
prepare "$name"
before_state=$(sums "$dir/state")
read_only='mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"'
start_case "$name" 80 25 --out "$dir/stdout" --err "$dir/stderr" -- "${namespace[@]}" sh -c "$read_only" sh "$dir/state" \
    env XDG_STATE_HOME="$dir/state" "$game" --scores
if wait_ended "$name"; then
    check_status "$name" "exit 0"
    [ "$(sed -n 2p "$dir/stdout" | tr -s ' ')" = " 1 40 2026-01-01T00:00:00Z 3 -" ] ||
        fail "$name" "it printed: $(cat "$dir/stdout")"
    [ ! -s "$dir/stderr" ] || fail "$name" "standard error holds: $(cat "$dir/stderr")"
fi
name=read-only-game
dir="$work/$name"
prepare "$name"
before_state=$(sums "$dir/state")
start_case "$name" 80 25 -- "${namespace[@]}" sh -c "$read_only" sh "$dir/state" \
    env TERM=xterm-256color XDG_STATE_HOME="$dir/state" "$game" --seed 5
if wait_for "$name" "Lives : 30" && fast "$name" && wait_for "$name" "Wave Started!"; then
    press "$name" q
    if wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"; then
        printed=$(after_screen_restored "$name" | sed '/^$/d')
        [[ "$printed" == *"You lasted 1 wave. Your best: 40."$'\n'"PANE-DONE" ]] || fail "$name" "it printed: $printed"
        [[ "$printed" == *"Read-only file system"* ]] || fail "$name" "no line says the folder takes no write: $printed"
        [ "$(sums "$dir/state")" = "$before_state" ] || fail "$name" "the state folder changed"
    fi
fi

# Full: a recording that cannot get its first lines is not left behind
# empty; the game plays on unrecorded and says so. What the recordings
# folder holds is looked at before the namespace (and its file system) goes.
name=full-disk
dir="$work/$name"
mkdir -p "$dir/state"
full='mount -t tmpfs -o size=64k,mode=0700 tmpfs "$1" && mkdir -m 0700 "$1/tenlanes" "$1/tenlanes/recordings" &&
    { head -c 1M /dev/zero >"$1/fill" 2>/dev/null; true; } && XDG_STATE_HOME="$1" "$2" --seed 5; status=$?;
    ls -A "$1/tenlanes/recordings" >"$3"; exit $status'
start_case "$name" 80 25 -- "${namespace[@]}" env TERM=xterm-256color sh -c "$full" sh "$dir/state" "$game" "$dir/left"
if wait_for "$name" "Lives : 30"; then
    press "$name" q
    if wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"; then
        [ -e "$dir/left" ] && [ ! -s "$dir/left" ] || fail "$name" "the recordings folder holds: $(cat "$dir/left" 2>&1)"
        printed=$(after_screen_restored "$name" | sed '/^$/d')
        [[ "$printed" == "tenlanes: this game is not recorded: "*"No space left on device"* ]] ||
            fail "$name" "it printed: $printed"
    fi
fi

finish
