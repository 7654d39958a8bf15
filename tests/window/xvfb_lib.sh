# Sourced: start_xvfb starts an Xvfb of its own (its screen $xvfb_screen,
# 1024x768x24 unless set) on a display number nobody
# uses (no lock file, no socket: Xvfb's own -displayfd choice trusts the
# lock file alone and can land on a number whose socket another server
# holds), waits until it takes clients and exports DISPLAY; stop_xvfb ends
# it. The server never resets: by default an X server starts itself again
# when its last client leaves, and a game that connects meanwhile (the next
# case's, slower on a loaded machine) finds no display. Waits poll; the
# only time-out is a generous one. The sourcing script gets a work folder
# ($work) and a slot for its game's process ($game_pid); on exit the game is
# killed, the server stopped and the folder removed.
xvfb_pid=
work=$(mktemp -d)
game_pid=

start_xvfb() {
    local n
    for n in $(seq 42 199); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 "${xvfb_screen:-1024x768x24}" -nolisten tcp -noreset 2>/dev/null &
        xvfb_pid=$!
        for _ in $(seq 300); do
            kill -0 "$xvfb_pid" 2>/dev/null || break  # the number was taken meanwhile
            # The server that answers is ours only if the lock file names
            # our Xvfb: another one started on the same number at the same
            # moment (a test beside this one) answers too, while ours has not
            # yet found the number taken and ended.
            if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$xvfb_pid" ] &&
                DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1; then
                export DISPLAY=":$n"
                # The tests are of the window on X: SDL goes straight to its
                # X11 driver instead of trying its drivers in turn, which
                # under the sanitizers now and then settles on the offscreen
                # one although the display answers.
                export SDL_VIDEODRIVER=x11
                return 0
            fi
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    done
    echo "no Xvfb could be started" >&2
    return 1
}

stop_xvfb() {
    [ -n "$xvfb_pid" ] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}

cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
