#!/usr/bin/env bash
# Every way out of the game leaves the terminal as it was found (stty -g read
# in the pane before and after, the main screen back, the cursor shown) and
# ends with the status that says how it ended.
#   ways_out.sh TENLANES RUN_AND_REPORT
game=$1
reporter=$2
source "$(dirname "$0")/lib.sh"

# Each case: its name, what ends the game, how the game must end, how its
# recording's end line says it ended, and any more environment for the game.
#   keys:K...  tmux keys typed into the terminal
#   kill:SIG   a signal sent to the game alone
#   stuck:A,B  the game stopped, signals A and B sent, the game continued:
#              the second comes while the first still waits
#   small:K    the terminal made too small, then K typed on the notice
#   paste:N,K  N characters that do nothing pasted at once (more than the
#              terminal's input queue and its buffer hold), then K typed: K
#              must not wait behind them
# A status or end line may name a signal by +NAME, for its number (the
# real-time signals are numbered only when the program runs): "exit +RTMIN"
# is 128 plus SIGRTMIN's number, "signal:+RTMIN" the end line "signal 34".
# Every signal whose default action ends a process (signal(7): Term or Core)
# is here but SIGKILL, which cannot be caught, and the real-time signals
# by a few of their numbers.
cases=(
    "quit-key       keys:q           exit 0       quit"
    "quit-key-upper keys:Q           exit 0       quit"
    "ctrl-c         keys:C-c         exit 130     signal:SIGINT"
    "ctrl-backslash keys:C-\\        exit 131     signal:SIGQUIT"
    "sigint         kill:INT         exit 130     signal:SIGINT"
    "sigint-sdl-env kill:INT         exit 130     signal:SIGINT   SDL_NO_SIGNAL_HANDLERS=0"
    "sigterm        kill:TERM        exit 143     signal:SIGTERM"
    "sigterm-sdl-env kill:TERM       exit 143     signal:SIGTERM  SDL_NO_SIGNAL_HANDLERS=0"
    "sighup         kill:HUP         exit 129     hangup"
    "sigquit        kill:QUIT        exit 131     signal:SIGQUIT"
    "sigsegv        kill:SEGV        signal 11    crash:SIGSEGV"
    "sigabrt        kill:ABRT        signal 6     crash:SIGABRT"
    "sigbus         kill:BUS         signal 7     crash:SIGBUS"
    "sigfpe         kill:FPE         signal 8     crash:SIGFPE"
    "sigill         kill:ILL         signal 4     crash:SIGILL"
    "sigsys         kill:SYS         signal 31    crash:SIGSYS"
    "sigtrap        kill:TRAP        signal 5     crash:SIGTRAP"
    "sigusr1        kill:USR1        exit 138     signal:SIGUSR1"
    "sigusr2        kill:USR2        exit 140     signal:SIGUSR2"
    "sigpipe        kill:PIPE        exit 141     signal:SIGPIPE"
    "sigalrm        kill:ALRM        exit 142     signal:SIGALRM"
    "sigstkflt      kill:STKFLT      exit 144     signal:SIGSTKFLT"
    "sigvtalrm      kill:VTALRM      exit 154     signal:SIGVTALRM"
    "sigprof        kill:PROF        exit 155     signal:SIGPROF"
    "sigio          kill:IO          exit 157     signal:SIGPOLL"
    "sigpwr         kill:PWR         exit 158     signal:SIGPWR"
    "sigrtmin       kill:RTMIN       exit +RTMIN   signal:+RTMIN"
    "sigrtmin+1     kill:RTMIN+1     exit +RTMIN+1 signal:+RTMIN+1"
    "sigrtmin+15    kill:RTMIN+15    exit +RTMIN+15 signal:+RTMIN+15"
    "sigrtmax-1     kill:RTMAX-1     exit +RTMAX-1 signal:+RTMAX-1"
    "sigrtmax       kill:RTMAX       exit +RTMAX   signal:+RTMAX"
    "sigxcpu        kill:XCPU        signal 24    crash:SIGXCPU"
    "sigxfsz        kill:XFSZ        signal 25    crash:SIGXFSZ"
    "paste-ctrl-c   paste:100000,C-c exit 130     signal:SIGINT"
    "stuck          stuck:INT,TERM   exit 143     signal:SIGTERM"
    "stuck-rt       stuck:PWR,RTMIN+2 exit +RTMIN+2 signal:+RTMIN+2"
    "notice-quit    small:q          exit 0       quit"
)

# numbered TEXT: TEXT with a leading +NAME made the signal's number.
numbered() { if [[ $1 == +* ]]; then kill -l "${1#+}"; else echo "$1"; fi; }

for entry in "${cases[@]}"; do
    read -r name way how code ending environment <<<"$entry"
    [[ $code == +* ]] && code=$((128 + $(numbered "$code")))
    expected="$how $code"
    ending_word=${ending%%:*}
    ending_name=$(numbered "${ending#*:}")
    [ "$ending" = "$ending_word" ] && ending_line=$ending || ending_line="$ending_word $ending_name"
    start_case "$name" 80 25 -- env TERM=xterm-256color $environment "$game"
    wait_for "$name" "Lives : 30" || continue
    case $way in
        keys:*) tmux_ send-keys -t "$name" "${way#keys:}" ;;
        kill:*) kill -s "${way#kill:}" "$(pid_of "$name")" ;;
        stuck:*)
            pid=$(pid_of "$name")
            signals=${way#stuck:}
            kill -s STOP "$pid"
            kill -s "${signals%,*}" "$pid"
            kill -s "${signals#*,}" "$pid"
            kill -s CONT "$pid"
            ;;
        paste:*)
            paste=${way#paste:}
            # In pieces: tmux takes a command of a few kilobytes at most.
            piece=$(head -c 2000 /dev/zero | tr '\0' x)
            for ((sent = 0; sent < ${paste%,*}; sent += 2000)); do tmux_ send-keys -t "$name" -l "$piece"; done
            tmux_ send-keys -t "$name" "${paste#*,}"
            ;;
        small:*)
            tmux_ resize-window -t "$name" -x 80 -y 23
            wait_for "$name" "this terminal is 80 x 23." || continue
            tmux_ send-keys -t "$name" "${way#small:}"
            ;;
    esac
    wait_ended "$name" || continue
    check_status "$name" "$expected"
    check_restored "$name"
    # However it ended, its recording says how.
    recording=$(ls "$work/$name/state/tenlanes/recordings/"*.keys 2>/dev/null)
    last=$(tail -n 1 "$recording" 2>/dev/null)
    [[ $last =~ ^end\ [0-9]+\ (.*)$ && ${BASH_REMATCH[1]} == "$ending_line" ]] ||
        fail "$name" "the recording '$recording' ends '$last', not 'end N $ending_line'"
done

# Ctrl-Z gives the terminal back; fg draws the whole picture again. Job
# control needs an interactive shell: the case types its commands into one.
name=suspend
dir="$work/$name"
mkdir -p "$dir"
tmux_ new-session -d -s "$name" -x 80 -y 25 "env HISTFILE= PS1='$ ' XDG_STATE_HOME='$dir/state' bash --norc --noprofile -i"
# type CASE TEXT: types a command line into the case's shell.
type_line() { tmux_ send-keys -t "$1" -l "$2" && tmux_ send-keys -t "$1" Enter; }
wait_for "$name" '$' &&
    type_line "$name" "stty -g >$dir/stty-before" &&
    type_line "$name" "TERM=xterm-256color $(printf %q "$game")" &&
    wait_for "$name" "Lives : 30" &&
    tmux_ send-keys -t "$name" C-z &&
    wait_for "$name" "Stopped" &&
    {
        [ "$(pane_flag "$name" '#{alternate_on}')" = 0 ] || fail "$name" "suspended on the alternate screen"
        [ "$(pane_flag "$name" '#{cursor_flag}')" = 1 ] || fail "$name" "the cursor is hidden while suspended"
        type_line "$name" "fg"
    } &&
    wait_for "$name" "Cursors to pick a unit." && wait_for "$name" "Lives : 30" &&
    wait_row "$name" 0 "########################################" &&
    tmux_ send-keys -t "$name" q && wait_gone "$name" "Lives : 30" &&
    # fg's status is the game's.
    type_line "$name" "echo \$? >$dir/exit; stty -g >$dir/stty-after.tmp; mv $dir/stty-after.tmp $dir/stty-after" &&
    { poll 60 test -s "$dir/stty-after" || fail "$name" "the game never ended"; } &&
    { [ "$(cat "$dir/exit")" = 0 ] || fail "$name" "ended with status $(cat "$dir/exit")"; } &&
    check_restored "$name"

# The terminal closed under the game: SIGHUP ends it, and so does the hang-up
# itself when SIGHUP is ignored (the game must not play on, or spin, without
# a terminal).
for variant in "hangup" "hangup-ignored --ignore-hup"; do
    read -r name option <<<"$variant"
    start_case "$name" 80 25 ${option:+"$option"} -- env TERM=xterm-256color "$game"
    wait_for "$name" "Lives : 30" || continue
    tmux_ kill-session -t "$name"
    poll 60 test -s "$work/$name/status" || { fail "$name" "the game outlived its terminal"; continue; }
    check_status "$name" "exit 129"
done

finish
