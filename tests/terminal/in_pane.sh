#!/usr/bin/env bash
# Runs inside a tmux pane of the terminal tests:
#   in_pane.sh DIR CHANNEL COMMAND [ARG...]
# waits until the test signals tmux channel CHANNEL (so that the test can
# watch the pane's output from the first byte), saves the terminal's modes
# (stty -g) in DIR/stty-before, runs the command, saves the modes again in
# DIR/stty-after and prints PANE-DONE. The pane then stays as it is, for the
# test to look at, until the test's tmux server goes.
set -u
dir=$1
channel=$2
shift 2
# The keyboard's signals are for the command: the shell only outlives them.
# (A trap with a command, unlike an ignored signal, is not inherited.)
trap : INT QUIT
ulimit -c 0  # the crash cases leave no core files behind
tmux wait-for "$channel"
stty -g >"$dir/stty-before"
"$@"
stty -g >"$dir/stty-after"
echo PANE-DONE
exec tmux wait-for "$channel-never"
