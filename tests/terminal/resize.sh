#!/usr/bin/env bash
# The game in a terminal that is too small, and in one resized again and
# again: the notice stands instead of the picture and holds the game; when
# the terminal is large enough the whole picture comes back, and it is the
# picture a fresh repaint gives.
#   resize.sh TENLANES RUN_AND_REPORT
game=$1
reporter=$2
source "$(dirname "$0")/lib.sh"

resize() { tmux_ resize-window -t "$1" -x "$2" -y "$3"; }

# same_after_repaint CASE: shrinks the terminal and grows it again, which
# repaints every cell, and checks that the picture is the one shown before.
# The game must stand still meanwhile (placement mode, or a message). The
# characters are compared: curses may paint a blank in any foreground colour.
same_after_repaint() {
    local name=$1 before after
    before=$(screen "$name")
    resize "$name" 80 23
    wait_for "$name" "this terminal is 80 x 23." || return 1
    resize "$name" 80 25
    wait_gone "$name" "this terminal is" || return 1
    wait_for "$name" "Cursors to pick a unit." || return 1
    after=$(screen "$name")
    [ "$before" = "$after" ] ||
        fail "$name" "the picture differs from a fresh repaint:$(diff <(echo "$before") <(echo "$after"))"
}

# Started too small: the notice says what is needed (a terminal plays
# without the help line) and what there is; keys typed at it do not reach
# the game; grown, the game starts.
name=start-small
start_case "$name" 80 23 -- env TERM=xterm-256color "$game"
if wait_for "$name" "Ten Lanes needs 80 x 24; this terminal is 80 x 23."; then
    hides "$name" "Lives" || fail "$name" "the picture shows through the notice"
    tmux_ send-keys -t "$name" Right + +
    resize "$name" 60 20
    wait_for "$name" "this terminal is 60 x 20." &&
        resize "$name" 80 25 &&
        wait_for "$name" "Lives : 30" &&
        wait_for "$name" "[W] #M#" &&
        wait_for "$name" "Speed: 70" &&
        hides "$name" "this terminal is" || fail "$name" "the notice is still there"
    tmux_ send-keys -t "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
fi

# A burst of resizes, as fast as tmux sends them, while the enemies walk: the
# game lives through it, still answers keys, and its picture is whole.
name=burst
start_case "$name" 80 25 -- env TERM=xterm-256color "$game"
if wait_for "$name" "Lives : 30"; then
    # Speed 20, so that the wave is soon on the field (at full speed the
    # game could be lost before the test looks).
    tmux_ send-keys -t "$name" + + + + + + + + + +
    wait_for "$name" "Speed: 20" && wait_for "$name" "Wave Started!"
    for _ in 1 2 3; do
        for size in "20 10" "300 100" "79 25" "80 24" "200 60" "40 12" "81 26" "80 25" "1 1" "120 40"; do
            read -r cols rows <<<"$size"
            resize "$name" "$cols" "$rows"
        done
    done
    resize "$name" 80 25
    wait_for "$name" "Cursors to pick a unit." &&
        tmux_ send-keys -t "$name" Right && wait_for "$name" "#W# [M]" &&
        # Buying the mine stops the game in placement mode, with the cursor
        # (X) at row 2, column 2.
        tmux_ send-keys -t "$name" Enter && wait_row "$name" 2 "*-X" &&
        same_after_repaint "$name"
    tmux_ send-keys -t "$name" Escape && wait_row "$name" 2 "*-|"
    tmux_ send-keys -t "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
fi

# A message waits for its key while the terminal shrinks to a corner and
# grows again: the whole picture comes back with the message on it.
name=message
start_case "$name" 80 25 -- env TERM=xterm-256color "$game"
if wait_for "$name" "Lives : 30"; then
    # The wizard (420 gold) is bought and placed at row 3, column 3; a
    # second one cannot be paid for.
    for _ in 1 2 3 4 5 6 7 8; do tmux_ send-keys -t "$name" Right; done
    wait_for "$name" "#K# [P]" &&
        tmux_ send-keys -t "$name" Enter && wait_row "$name" 2 "*-X" &&
        # A placement pass drops the keys it does not use: one at a time.
        tmux_ send-keys -t "$name" Down && wait_row "$name" 3 "* X" &&
        tmux_ send-keys -t "$name" Right && wait_row "$name" 3 "* [X" &&
        tmux_ send-keys -t "$name" Enter && wait_row "$name" 3 "* [P" &&
        tmux_ send-keys -t "$name" Enter && wait_for "$name" "Not Enough Resources!" &&
        resize "$name" 60 10 && wait_for "$name" "this terminal is 60 x 10." &&
        resize "$name" 80 25 && wait_for "$name" "Not Enough Resources!" &&
        wait_for "$name" "Cursors to pick a unit." && wait_for "$name" "Gold : 280" &&
        same_after_repaint "$name" &&
        { shows "$name" "Not Enough Resources!" || fail "$name" "the message is gone"; } &&
        tmux_ send-keys -t "$name" x && wait_gone "$name" "Not Enough Resources!"
    tmux_ send-keys -t "$name" q
    wait_ended "$name" && check_status "$name" "exit 0" && check_restored "$name"
fi

finish
