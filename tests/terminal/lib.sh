# Shared by the terminal tests, which source it: a private tmux server (its
# own socket, no configuration), one session per case running a command
# through in_pane.sh and run_and_report, and waits that poll what the screen
# shows with generous time-outs. No wait is a fixed sleep.
#
# The sourcing script sets `reporter` (the run_and_report program) first.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
socket="tenlanes-$(basename "$0" .sh)-$$"
# A script that sourced the server tests' lib.sh first has its folder already.
declare -F private_folder >/dev/null || work=$(mktemp -d)
# tmux may leave its socket file behind when its server is killed.
socket_file="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
trap 'tmux -L "$socket" kill-server 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"; rm -f "$socket_file"' EXIT

tmux_() { tmux -L "$socket" -f /dev/null "$@"; }

failures=0
# fail CASE MESSAGE: reports a failed check and shows the case's screen.
fail() {
    echo "FAIL [$1]: $2" >&2
    tmux_ capture-pane -p -t "$1" >&2 2>/dev/null
    failures=$((failures + 1))
    return 1
}

# start_case CASE COLS ROWS [--type TEXT] [run_and_report options] -- COMMAND [ARG...]
# Opens a COLS x ROWS session named CASE whose pane runs the command once the
# pane's output is being recorded in $work/CASE/output. The command's state
# folder (XDG_STATE_HOME) is $work/CASE/state, fresh for the case, unless the
# command sets its own. --type TEXT types the text before the command starts:
# it waits in the terminal for the command's first reads.
start_case() {
    local name=$1 cols=$2 rows=$3
    shift 3
    local options=() typed=""
    while [ "$1" != "--" ]; do
        if [ "$1" = --type ]; then
            typed=$2
            shift 2
            continue
        fi
        options+=("$1")
        shift
    done
    shift
    local dir="$work/$name"
    mkdir -p "$dir"
    tmux_ new-session -d -s "$name" -x "$cols" -y "$rows" \
        "$(printf '%q ' env XDG_STATE_HOME="$dir/state" "$here/in_pane.sh" "$dir" "go-$name" "$reporter" \
            "${options[@]}" "$dir" "$@")"
    tmux_ pipe-pane -t "$name" "cat >>'$dir/output'"
    if [ -n "$typed" ]; then
        # The terminal echoes the text while no program reads it yet.
        tmux_ send-keys -t "$name" -l "$typed"
        poll 60 shows "$name" "$typed" || fail "$name" "the typed text never reached the terminal: $typed"
    fi
    tmux_ wait-for -S "go-$name"
}

# press CASE KEY...: tmux keys typed into the case's terminal, in order.
press() {
    local name=$1
    shift
    for key in "$@"; do tmux_ send-keys -t "$name" "$key"; done
}

# screen CASE: the text the pane shows now.
screen() { tmux_ capture-pane -p -t "$1" 2>/dev/null; }

# poll SECONDS COMMAND...: runs the command every tenth of a second until it
# succeeds; fails when the seconds have passed.
poll() {
    local tenths=$(($1 * 10))
    shift
    for ((t = 0; t < tenths; t++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

shows() { screen "$1" | grep -qF -- "$2"; }
hides() { ! shows "$1" "$2"; }
# screen_is CASE PICTURE: the pane shows exactly the picture.
screen_is() { [ "$(screen "$1")" = "$2" ]; }
# row_is CASE ROW PREFIX: row ROW (from 0) of the pane starts with PREFIX.
row_is() { [[ "$(screen "$1" | sed -n "$(($2 + 1))p")" == "$3"* ]]; }

# still CASE PICTURE: the pane shows the picture at each look, every tenth
# of a second for three seconds (some forty ticks at the starting speed): a
# check that something stands still, not a wait.
still() {
    for _ in $(seq 30); do
        screen_is "$1" "$2" || return 1
        sleep 0.1
    done
}

# wait_for CASE TEXT: the pane shows the text within 60 seconds.
wait_for() { poll 60 shows "$1" "$2" || fail "$1" "never saw: $2"; }
wait_gone() { poll 60 hides "$1" "$2" || fail "$1" "still shows: $2"; }
wait_row() { poll 60 row_is "$1" "$2" "$3" || fail "$1" "row $2 never started with: $3"; }

# wait_ended CASE: the command has ended, and the pane has saved the modes
# and said so (the last bytes it writes).
wait_ended() { poll 60 grep -qs PANE-DONE "$work/$1/output" || fail "$1" "the command never ended"; }

pid_of() { cat "$work/$1/pid"; }
status_of() { cat "$work/$1/status" 2>/dev/null; }

# pane_flag CASE FORMAT: a tmux pane format such as #{alternate_on}.
pane_flag() { tmux_ display-message -p -t "$1" "$2"; }

# check_restored CASE: the terminal is as the command found it: the same
# modes, the main screen, the cursor shown and the keypad in normal mode.
check_restored() {
    local name=$1 dir="$work/$1"
    cmp -s "$dir/stty-before" "$dir/stty-after" ||
        fail "$name" "stty -g before '$(cat "$dir/stty-before")', after '$(cat "$dir/stty-after")'"
    [ "$(pane_flag "$name" '#{alternate_on}')" = 0 ] || fail "$name" "still on the alternate screen"
    [ "$(pane_flag "$name" '#{cursor_flag}')" = 1 ] || fail "$name" "the cursor is hidden"
    [ "$(pane_flag "$name" '#{keypad_flag}')" = 0 ] || fail "$name" "the keypad is left in application mode"
}

# check_status CASE EXPECTED: run_and_report's "exit N" or "signal N".
check_status() {
    [ "$(status_of "$1")" = "$2" ] || fail "$1" "ended with '$(status_of "$1")', expected '$2'"
}

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all passed"
}
