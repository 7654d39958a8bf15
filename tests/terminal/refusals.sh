#!/usr/bin/env bash
# A terminal the game cannot use is refused before anything is drawn: one
# line on standard error saying what is wrong and what to do, exit status 2,
# not one escape code written, the terminal's modes untouched.
#   refusals.sh TENLANES RUN_AND_REPORT
game=$1
reporter=$2
source "$(dirname "$0")/lib.sh"

# Each case: its name, the TERM setting (- for none), the stream redirected
# away from the terminal (- for none), and the start of the message.
cases=(
    "input-null   xterm-256color    in   standard input is not a terminal"
    "output-file  xterm-256color    out  standard output is not a terminal"
    "term-dumb    dumb              -    the terminal type 'dumb' cannot move the cursor"
    "term-unset   -                 -    TERM is not set"
    "term-empty   ''                -    TERM is not set"
    "term-unknown no-such-terminal  -    the terminal type 'no-such-terminal' is unknown to terminfo"
)

for entry in "${cases[@]}"; do
    read -r name term away message <<<"$entry"
    dir="$work/$name"
    options=(--err "$dir/stderr")
    case $away in
        in) options+=(--in /dev/null) ;;
        out) options+=(--out "$dir/stdout") ;;
    esac
    case $term in
        -) environment=(env -u TERM) ;;
        "''") environment=(env TERM=) ;;
        *) environment=(env TERM="$term") ;;
    esac
    start_case "$name" 80 25 "${options[@]}" -- "${environment[@]}" "$game"
    wait_ended "$name" || continue
    check_status "$name" "exit 2"
    check_restored "$name"
    [ "$(wc -l <"$dir/stderr")" = 1 ] && [[ "$(cat "$dir/stderr")" == "tenlanes: $message"* ]] ||
        fail "$name" "standard error holds: $(cat "$dir/stderr")"
    # All the pane saw is the shell's own line.
    [ "$(cat "$dir/output")" = "PANE-DONE"$'\r' ] ||
        fail "$name" "the terminal was written to: $(od -c "$dir/output" | head -5)"
    if [ "$away" = out ] && [ -s "$dir/stdout" ]; then
        fail "$name" "standard output holds: $(od -c "$dir/stdout" | head -5)"
    fi
done

finish
