#!/usr/bin/env bash
# The real game in a window on a real X server (Xvfb, started here on a free
# display and stopped at the end), with keys typed by xdotool: a purchase
# placed, a pause that holds the keys back, the window closed; signals that
# end it; a window chosen without being asked for; no display at all, and
# drivers that cannot start, with SDL's reason; fonts
# that are not files. Every wait polls
# the recording or the window with a generous time-out; none is a fixed sleep.
#   xvfb_play.sh TENLANES TENLANES_SIM CLOSE_WINDOW
set -euo pipefail
tenlanes=$1 sim=$2 close_window=$3

source "$(dirname "$0")/xvfb_lib.sh"

fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.keys "$work"/*.err; do [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
    exit 1
}

# Polls `check` (a command) every tenth of a second for up to 120 seconds:
# a loaded machine starts a game slowly, above all under the sanitizers.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 1200); do
        "$@" && return 0
        sleep 0.1
    done
    fail "waited 120 s for $what"
}

start_xvfb
export XDG_STATE_HOME="$work/state"

# Starts the game in the background with `args`, its output in NAME.err.
start() {
    local name=$1
    shift
    "$tenlanes" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
    game_pid=$!
}

window_id() { xdotool search --name '^Ten Lanes$' 2>/dev/null | head -n1; }
has_window() { [ -n "$(window_id)" ]; }
# The number of key lines with code `code` in recording `file`.
keys_with_code() { grep -cE "^[0-9]+ $2\$" "$1" || true; }
has_keys() { [ "$(keys_with_code "$1" "$2")" -ge "$3" ]; }
ended() { ! kill -0 "$game_pid" 2>/dev/null; }
# Waits for the game to end and sets rc to its exit status.
finish() {
    rc=0
    wait "$game_pid" || rc=$?
    game_pid=
}
focus() { xdotool windowfocus --sync "$(window_id)"; }

# 1. A purchase placed, a pause that holds the keys back, the window closed.
rec=$work/play.keys
start play --window --seed 42 --record "$rec"
wait_for "the window" has_window
focus
xdotool key b                         # buy the first unit
wait_for "the purchase" has_keys "$rec" 13 1
xdotool key Down                      # to the first lane cell, at row 3, column 3
wait_for "the cursor" has_keys "$rec" 4 1
xdotool key Right
wait_for "the cursor" has_keys "$rec" 6 1
xdotool key Return                    # place it
wait_for "the placement" has_keys "$rec" 13 2
# p pauses; the + typed while paused never reaches the game; p goes on and
# the - after it does.
xdotool key p plus p minus
wait_for "the key after the pause" has_keys "$rec" 11 1
[ "$(keys_with_code "$rec" 10)" -eq 0 ] || fail "a key typed while paused reached the game"
"$close_window" "$(window_id)"
wait_for "the end of the game" ended
finish
[ "$rc" -eq 0 ] || fail "closing the window ended with status $rc, not 0"
tail -n1 "$rec" | grep -qE '^end [0-9]+ quit$' || fail "the recording ends '$(tail -n1 "$rec")'"
# The simulator plays the recording to the same purchase: an eleventh tower,
# standing at row 3, column 3.
state=$("$sim" --keys "$rec" --ticks 2147483647 --state)
alive=$(grep -c '"alive":1' <<<"$(grep '"row":' <<<"$state" | grep '"name"')" || true)
[ "$alive" -eq 11 ] || fail "the simulator shows $alive towers standing, not 11"
grep '"name"' <<<"$state" | grep '"alive":1' | grep -q '"row":3,"col":3,' ||
    fail "the simulator shows no tower at row 3, column 3"

# 2. A signal that ends a process ends a window game cleanly, recorded: an
# ending signal with 128 plus its number (a real-time one by its number on
# the end line), a crash by the signal itself. One game is drawn with a font
# named on the command line.
font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
for entry in "TERM exit:143 signal:SIGTERM" "PWR exit:158 signal:SIGPWR" "RTMIN+3 exit:+RTMIN+3 signal:+RTMIN+3" \
    "SYS signal:31 crash:SIGSYS --font $font"; do
    read -r sig status ending options <<<"$entry"
    # +NAME: the signal's number (real-time signals are numbered at run time).
    number=$(kill -l "${sig}")
    [[ $status == exit:+* ]] && status="exit:$((128 + number))"
    [[ $ending == *:+* ]] && ending="${ending%%:*}:$number"
    rec=$work/sig-$number.keys
    # shellcheck disable=SC2086 # the options are words
    start "sig-$number" --window --seed 7 --record "$rec" $options
    wait_for "the window" has_window
    kill -s "$sig" "$game_pid"
    finish
    if [[ $status == exit:* ]]; then
        [ "$rc" -eq "${status#exit:}" ] || fail "SIG$sig ended the window game with status $rc, not ${status#exit:}"
    else
        [ "$rc" -eq $((128 + ${status#signal:})) ] || fail "SIG$sig ended the window game with status $rc, not by the signal"
    fi
    tail -n1 "$rec" | grep -qxE "end [0-9]+ ${ending/:/ }" ||
        fail "after SIG$sig, the recording ends '$(tail -n1 "$rec")', not 'end N ${ending/:/ }'"
    wait_for "the window to go" bash -c '! xdotool search --name "^Ten Lanes\$" >/dev/null 2>&1'
done

# 3. Started without a terminal (as from a desktop menu), the game opens its
# window by itself.
rec=$work/menu.keys
start menu --seed 9 --record "$rec"
wait_for "the window" has_window
"$close_window" "$(window_id)"
wait_for "the end of the game" ended
finish
[ "$rc" -eq 0 ] || fail "closing the window ended with status $rc, not 0"
tail -n1 "$rec" | grep -qE '^end [0-9]+ quit$' || fail "the recording ends '$(tail -n1 "$rec")'"

# 4. No display: --window is refused with one line and status 2, before
# anything is recorded.
rc=0
DISPLAY= WAYLAND_DISPLAY= "$tenlanes" --window --seed 1 --record "$work/none.keys" </dev/null \
    >"$work/none.out" 2>"$work/none.err" || rc=$?
[ "$rc" -eq 2 ] || fail "--window without a display ended with status $rc, not 2"
[ "$(wc -l <"$work/none.err")" -eq 1 ] || fail "--window without a display said: $(cat "$work/none.err")"
grep -q 'no display' "$work/none.err" || fail "--window without a display said: $(cat "$work/none.err")"
[ ! -e "$work/none.keys" ] || fail "--window without a display wrote a recording"

# A video driver named that cannot start says so in one line with SDL's own
# reason: an X server that is not there, a Wayland compositor that is not
# there, a driver SDL does not have.
for driver in x11 wayland nosuch; do
    rc=0
    SDL_VIDEODRIVER=$driver DISPLAY=:nowhere WAYLAND_DISPLAY=$work/no-compositor XDG_RUNTIME_DIR=$work \
        "$tenlanes" --window --seed 1 --record "$work/none.keys" </dev/null >"$work/none.out" 2>"$work/none.err" || rc=$?
    [ "$rc" -eq 2 ] || fail "--window on $driver ended with status $rc, not 2"
    [ "$(wc -l <"$work/none.err")" -eq 1 ] &&
        grep -qxF "tenlanes: no display to open a window on ($driver not available): start the game from a desktop, or in a terminal" "$work/none.err" ||
        fail "--window on $driver said: $(cat "$work/none.err")"
    [ ! -e "$work/none.keys" ] || fail "--window on $driver wrote a recording"
done

# 5. A font that is not a regular file is refused at once, with one line and
# status 2, before the display is asked for or anything is recorded: a FIFO (which
# would wait for ever for a writer), a folder, a device, a link (even to a
# good font), nothing at all.
mkfifo "$work/fifo.ttf"
mkdir "$work/folder.ttf"
ln -s "$font" "$work/link.ttf"
for entry in "fifo.ttf:not a regular file" "folder.ttf:not a regular file" "/dev/null:not a regular file" \
    "link.ttf:a link" "missing.ttf:No such file or directory"; do
    named=${entry%%:*}
    [[ $named == /* ]] || named=$work/$named
    said=${entry#*:}
    rc=0
    # No display: the font is refused before one is looked for.
    DISPLAY= WAYLAND_DISPLAY= timeout 60 "$tenlanes" --window --font "$named" --seed 1 --record "$work/font.keys" </dev/null \
        >"$work/font.out" 2>"$work/font.err" || rc=$?
    [ "$rc" -eq 2 ] || fail "--font $named ended with status $rc, not 2"
    [ "$(wc -l <"$work/font.err")" -eq 1 ] || fail "--font $named said: $(cat "$work/font.err")"
    grep -qF "cannot use the font \"$named\": " "$work/font.err" && grep -qF "$said" "$work/font.err" ||
        fail "--font $named said: $(cat "$work/font.err")"
    [ ! -e "$work/font.keys" ] || fail "--font $named wrote a recording"
done

echo "the window plays, pauses, closes, ends on signals and refuses fonts that are not files under Xvfb"
