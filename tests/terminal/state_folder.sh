#!/usr/bin/env bash
# A state folder laid out by someone hostile, or left odd by bad luck: each
# case plays a game into its first wave and quits it in a real terminal.
# However the folder looks, the game starts, plays and ends with status 0
# (or, for --resume, refuses at once), says after the screen is restored
# what it refused and why, and changes nothing outside the state folder: a
# decoy file keeps its checksum and a decoy folder its files. A second part
# runs the game as an unprivileged user (root ignores permissions): a
# read-only state folder still gives the best of the table as it was read,
# and a user without a home folder is told the game is not recorded.
#   state_folder.sh TENLANES RUN_AND_REPORT TENLANES_SIM
game=$1
reporter=$2
sim=$3
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/pictures.sh"

decoy="$work/decoy.txt"
elsewhere="$work/elsewhere"
# A decoy file and a decoy folder of recording-named files, made afresh for
# each case.
make_decoys() {
    rm -rf "$elsewhere"
    mkdir -p "$elsewhere"
    printf '# not the game'"'"'s: a player'"'"'s own file\n' >"$decoy"
    for n in $(seq 60); do : >"$elsewhere/2026-01-01T$(printf '%06d' "$n")Z.keys"; done
    decoy_sum=$(md5sum <"$decoy")
    elsewhere_list=$(ls -l --time-style=+%s "$elsewhere" | md5sum)
}

fast() { press "$1" + + + + + + + + + + + + + && wait_for "$1" "Speed: 5 "; }
table_line() { printf '%s\t2026-01-01T00:00:00Z\t%s\t%s\r\n' "$1" "$2" "$3"; }

# Each case's setup: $1 is the state folder (XDG_STATE_HOME/tenlanes), made
# empty 0700 before it is called.
scores_new_link() { ln -s "$decoy" "$1/scores.new"; }
scores_lock_link() { ln -s "$decoy" "$1/scores.lock"; }
scores_link() { ln -s "$decoy" "$1/scores"; }
scores_dev_zero() { ln -s /dev/zero "$1/scores"; }
scores_fifo() { mkfifo "$1/scores"; }
recordings_link() { ln -s "$elsewhere" "$1/recordings"; }
foreign_owned() { chown 65534:65534 "$1"; }
open_to_all() { chmod 0777 "$1"; }
# Fifty recordings from a clock that was once years ahead.
future_dated() {
    mkdir -m 0700 "$1/recordings"
    for n in $(seq 50); do
        f="$1/recordings/2099-01-01T$(printf '%06d' "$n")Z.keys"
        echo "seed $((1000 + n))" >"$f"
        touch -d "2099-01-01 00:00:$((n % 60))" "$f"
    done
}
huge_number() {
    mkdir -m 0700 "$1/recordings"
    printf 'seed 1\nend 0 quit\n' >"$1/recordings/2026-01-01T000000Z-99999999999999999999.keys"
}
recording_fifo() {
    mkdir -m 0700 "$1/recordings"
    mkfifo "$1/recordings/2026-01-01T000000Z.keys"
}
# A table saved with CR LF line ends, whose best game lasted 40 waves.
crlf_table() {
    { printf '# tenlanes scores: waves, ended (UTC), seed, recording\r\n'; table_line 40 3 -; } >"$1/scores"
}
# A table whose recording paths hold a tab, a newline and C1 bytes.
odd_paths() {
    { table_line 40 3 "/tmp/a\\tb"; table_line 39 4 "/tmp/c\\nd"; } >"$1/scores"
}

# Each case: its name, its setup, what the game is run with (play: a new
# game played into its first wave, then quit; resume: --resume), and the
# starts of the lines it prints after the screen is restored (| between).
# @state@ is the case's state folder.
cases=(
    "scores-new-link  scores_new_link  play    You lasted 1 wave. Your best: 1."
    "scores-lock-link scores_lock_link play    tenlanes: cannot keep the score in \"@state@/scores\": its lock \"@state@/scores.lock\": it is a link|You lasted 1 wave. Your best: 1."
    "scores-link      scores_link      play    tenlanes: cannot keep the score in \"@state@/scores\": it is a link|You lasted 1 wave. Your best: 1."
    "scores-dev-zero  scores_dev_zero  play    tenlanes: cannot keep the score in \"@state@/scores\": it is a link|You lasted 1 wave. Your best: 1."
    "scores-fifo      scores_fifo      play    tenlanes: cannot keep the score in \"@state@/scores\": it is not a regular file|You lasted 1 wave. Your best: 1."
    "recordings-link  recordings_link  play    tenlanes: this game is not recorded: \"@state@/recordings\" is a link|You lasted 1 wave. Your best: 1."
    "foreign-owned    foreign_owned    play    tenlanes: this game is not recorded: \"@state@\" belongs to user 65534|tenlanes: cannot keep the score in \"@state@/scores\": \"@state@\" belongs to user 65534|You lasted 1 wave. Your best: 1."
    "open-to-all      open_to_all      play    tenlanes: this game is not recorded: others may write to \"@state@\"|tenlanes: cannot keep the score in \"@state@/scores\": others may write to \"@state@\"|You lasted 1 wave. Your best: 1."
    "future-dated     future_dated     play    You lasted 1 wave. Your best: 1."
    "huge-number      huge_number      play    You lasted 1 wave. Your best: 1."
    "recording-fifo   recording_fifo   play    You lasted 1 wave. Your best: 1."
    "resume-fifo      recording_fifo   resume  tenlanes: nothing to resume: no recording in \"@state@/recordings\""
    "crlf-table       crlf_table       play    You lasted 1 wave. Your best: 40."
    "odd-paths        odd_paths        play    You lasted 1 wave. Your best: 40."
)

for entry in "${cases[@]}"; do
    read -r name setup run lines <<<"$entry"
    base="$work/$name/state"
    state="$base/tenlanes"
    mkdir -p -m 0700 "$state"
    make_decoys
    $setup "$state"
    if [ "$run" = resume ]; then
        start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --resume
    else
        start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --seed 5
        wait_for "$name" "Lives : 30" && fast "$name" && wait_for "$name" "Wave Started!" || continue
        press "$name" q
    fi
    wait_ended "$name" || continue
    if [ "$run" = resume ]; then
        check_status "$name" "exit 2"
        printed=$(sed -e '/^$/d' -e 's/\r//' "$work/$name/output")
    else
        check_status "$name" "exit 0"
        check_restored "$name"
        printed=$(after_screen_restored "$name" | sed '/^$/d')
    fi
    IFS='|' read -ra expected <<<"${lines//@state@/$state}"
    expected+=("PANE-DONE")
    mapfile -t got <<<"$printed"
    [ "${#got[@]}" = "${#expected[@]}" ] ||
        fail "$name" "it printed:$(printf '\n  %s' "${got[@]}")"
    for i in "${!expected[@]}"; do
        [[ "${got[$i]:-}" == "${expected[$i]}"* ]] ||
            fail "$name" "line $((i + 1)) is '${got[$i]:-}', expected '${expected[$i]}'"
    done
    [ "$(md5sum <"$decoy")" = "$decoy_sum" ] || fail "$name" "the decoy file outside the state folder changed"
    [ "$(ls -l --time-style=+%s "$elsewhere" | md5sum)" = "$elsewhere_list" ] ||
        fail "$name" "the decoy folder outside the state folder changed"

    # What each case leaves in the folder.
    recordings=$(ls "$state/recordings/"*.keys 2>/dev/null | wc -l)
    case $name in
        future-dated)
            # The new game is kept; the oldest of the others goes.
            ours=$(grep -lx 'seed 5' "$state/recordings/"*.keys)
            [ "$recordings" = 50 ] && [[ "$(basename "$ours")" == 20[0-8]* ]] ||
                fail "$name" "$recordings recordings kept; the game's own is '$ours'"
            [ -e "$state/recordings/2099-01-01T000001Z.keys" ] && fail "$name" "the oldest was kept"
            ;;
        huge-number)
            [ "$recordings" = 2 ] || fail "$name" "$recordings recordings"
            ;;
        crlf-table | odd-paths)
            [ -e "$state/scores.bad" ] && fail "$name" "the table was moved aside"
            ;;
    esac
    if [ "$name" = odd-paths ]; then
        # --scores shows the paths as they were, escaped.
        shown=$(XDG_STATE_HOME="$base" "$game" --scores)
        grep -qF '/tmp/a\tb' <<<"$shown" && grep -qF '/tmp/c\x0ad' <<<"$shown" ||
            fail "$name" "tenlanes --scores printed: $shown"
    fi
done

# A recording path with a tab and a newline, and C1 bytes (0x9b starts a
# control sequence on some terminals), goes into the table and reads back
# as it was; --scores escapes every control byte. The path is stored whole
# and absolute, however it was given.
name=recorded-odd-path
state="$work/$name/state"
mkdir -p "$work/$name/odd"
odd=$'odd/tab\there\nline\xc2\x9b.keys'
# The name reaches the game through a file: no shell quoting in between.
printf '%s' "$odd" >"$work/$name/odd-name"
start_case "$name" 80 25 -- sh -c 'cd "$1" && exec env TERM=xterm-256color "$2" --seed 5 --record "$(cat odd-name)"' \
    sh "$work/$name" "$game"
if wait_for "$name" "Lives : 30" && fast "$name" && wait_for "$name" "Wave Started!"; then
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0"
    shown=$(XDG_STATE_HOME="$state" "$game" --scores) || fail "$name" "tenlanes --scores failed: $shown"
    grep -qF "$work/$name/odd/tab\\there\\x0aline\\xc2\\x9b.keys" <<<"$shown" ||
        fail "$name" "tenlanes --scores printed: $shown"
    LC_ALL=C grep -q $'[\x80-\x9f]' <<<"$shown" && fail "$name" "tenlanes --scores printed a C1 byte"
    # A second game reads the table as it is.
    "$sim" --keys "$work/$name/$odd" --ticks 1 >/dev/null || fail "$name" "the recording is not where it says"
    [ -e "$state/tenlanes/scores.bad" ] && fail "$name" "the table was moved aside"
fi

# With standard error closed, nothing printed there lands in the recording:
# the game opens /dev/null in its place first.
name=stderr-closed
state="$work/$name/state"
mkdir -p -m 0700 "$state/tenlanes"
mkfifo "$state/tenlanes/scores"  # a warning to print
start_case "$name" 80 25 -- sh -c 'exec "$@" 2>&-' sh env TERM=xterm-256color "$game" --seed 5
if wait_for "$name" "Lives : 30" && fast "$name" && wait_for "$name" "Wave Started!"; then
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0"
    recording=$(ls "$state/tenlanes/recordings/"*.keys)
    grep -q tenlanes: "$recording" && fail "$name" "the recording holds: $(grep tenlanes: "$recording")"
    "$sim" --keys "$recording" --ticks 100000 >/dev/null || fail "$name" "tenlanes-sim cannot read the recording"
fi

# As an unprivileged user (root may write anywhere).
if [ "$(id -u)" != 0 ]; then
    echo "skipped: the unprivileged cases need root to become another user"
    finish
    exit
fi
chmod 0755 "$work"
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

# A read-only state folder: the game plays, is recorded, says the score
# cannot be kept, and its best is the table's; being recorded, the quit game
# can be gone on with.
name=read-only
dir="$work/$name"
mkdir -p "$dir/state/tenlanes/recordings"
{ echo '# tenlanes scores: waves, ended (UTC), seed, recording'; table_line 40 3 - | tr -d '\r'; } \
    >"$dir/state/tenlanes/scores"
chown -R 65534:65534 "$dir/state"
chmod 0700 "$dir/state/tenlanes/recordings"
chmod 0500 "$dir/state/tenlanes"
chmod 0755 "$dir"
start_case "$name" 80 25 -- setpriv --reuid=65534 --regid=65534 --clear-groups \
    env TERM=xterm-256color XDG_STATE_HOME="$dir/state" "$game" --seed 5
if wait_for "$name" "Lives : 30" && fast "$name" && wait_for "$name" "Wave Started!"; then
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
    printed=$(after_screen_restored "$name" | sed '/^$/d')
    [[ "$printed" == "tenlanes: cannot keep the score in \"$dir/state/tenlanes/scores\": "*$'\n'"You lasted 1 wave. Your best: 40. Go on with: $game --resume (or --submit)"$'\n'"PANE-DONE" ]] ||
        fail "$name" "it printed: $printed"
    [ "$(ls "$dir/state/tenlanes/recordings" | wc -l)" = 1 ] || fail "$name" "the game was not recorded"
fi

# A user without a home folder: the game says it is not recorded.
name=no-home
dir="$work/$name"
mkdir -p "$dir"
chmod 0755 "$dir"
start_case "$name" 80 25 -- setpriv --reuid=54321 --regid=54321 --clear-groups \
    env -u HOME -u XDG_STATE_HOME TERM=xterm-256color "$game" --seed 5
if wait_for "$name" "Lives : 30"; then
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0"
    printed=$(after_screen_restored "$name" | sed '/^$/d')
    [[ "$printed" == "tenlanes: this game is not recorded: there is no home folder"*"PANE-DONE" ]] ||
        fail "$name" "it printed: $printed"
fi

finish
