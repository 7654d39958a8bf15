#!/usr/bin/env bash
# Starts the real game in a real terminal (tmux, private socket, no config,
# 80 x 25), waits for the status panel, presses Right and sees [M] bracketed,
# presses q and checks that the game ended with status 0.
# Every wait polls the screen with a generous time-out; none is a fixed sleep.
set -u
game=$1
socket="tenlanes-smoke-$$"
status_file=$(mktemp)
# The game's recordings and scores go to a folder of this test's own.
state=$(mktemp -d)
# tmux may leave its socket file behind when its server is killed.
socket_file="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -f "$status_file" "$socket_file"; rm -rf "$state"' EXIT

tmux_() { tmux -L "$socket" -f /dev/null "$@"; }

# Polls until the screen holds the text, for at most 60 seconds.
wait_for() {
    local text=$1
    for _ in $(seq 1 600); do
        if tmux_ capture-pane -p -t smoke 2>/dev/null | grep -qF -- "$text"; then return 0; fi
        sleep 0.1
    done
    echo "never saw: $text" >&2
    tmux_ capture-pane -p -t smoke >&2 2>/dev/null
    return 1
}

tmux_ new-session -d -s smoke -x 80 -y 25 \
    "env TERM=xterm-256color XDG_STATE_HOME='$state' '$game'; echo \$? > '$status_file'; echo GAME-ENDED; sleep 600" || exit 1

wait_for "Lives : 30" || exit 1
wait_for "[W] #M#" || exit 1
tmux_ send-keys -t smoke Right
wait_for "#W# [M]" || exit 1
wait_for "Mine Deposit" || exit 1
tmux_ send-keys -t smoke q
wait_for "GAME-ENDED" || exit 1
status=$(cat "$status_file")
if [ "$status" != "0" ]; then
    echo "the game ended with status $status" >&2
    exit 1
fi
echo "terminal smoke test passed"
