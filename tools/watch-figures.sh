#!/usr/bin/env bash
# What a spectator sees of a shared game, and when, measured on this machine
# (a benchmark, not a test): the delay from a key at the player (tenlanes
# --share in tmux) to its change on a spectator's screen, tenlanes --watch
# in tmux and in a window (Xvfb; its pixels read back by
# tests/window/window_picture) and the page in headless Chromium, polled
# (tests/web/live_delay.mjs),
# over KEYS keys, on one server process (SQLite), in two set-ups:
#   - the game watched by 1,000 spectators (the three above and 997 streams);
#   - 100 players of 10 spectators each (the game and its 10, and 99 more
#     games of bench/live_bench, a line from each every 100 ms);
# and the player's CPU beside an unshared game's given the same keys at the
# same time, each a share of a core (every thread, /proc/PID/task/*/schedstat).
#   tools/watch-figures.sh [BUILD] [KEYS]   BUILD: a built tree with the game,
#       the server and live_bench (default build/dev), the page in build/web
#       and tests/web's node modules (npm ci); KEYS default 40
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/dev}" && pwd)
keys=${2:-40}
game=$build/src/app/tenlanes
server=$build/src/server/tenlanes-server
bench=$build/bench/live_bench
window_picture=$build/tests/window/window_picture
for program in "$game" "$server" "$bench" "$window_picture"; do
    [ -x "$program" ] || { echo "watch-figures: build $program first" >&2; exit 2; }
done
[ -f "$top/build/web/index.html" ] || { echo "watch-figures: build the page first (tools/web.sh)" >&2; exit 2; }
work=$(mktemp -d)
socket="watch-figures-$$"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    tmux -L "$socket" kill-server 2>/dev/null || true
    wait 2>/dev/null || true  # the server's last writes, before its folder goes
    rm -rf "$work"
}
trap cleanup EXIT
ulimit -n 8192

# An X server of our own for the window (the lock file names it once it is ours).
for n in $(seq 142 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do
        [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$!" ] && DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1 &&
            break
        sleep 0.1
    done
    export DISPLAY=":$n" SDL_VIDEODRIVER=x11
    break
done

# Every spectator and every game here comes from 127.0.0.1: the server's
# shares per address are opened to the set-ups' 1,000 streams and 100 games.
# The server runs as a user of its own: as root, nobody, with copies of
# what it reads where nobody may read them.
as_user=()
site=$top/build/web
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chmod 755 "$work"
    mkdir -p "$work/installed/bin" "$work/installed/libexec/tenlanes-server" "$work/db" "$work/site"
    cp "$(dirname "$server")/../libexec/tenlanes-server/tenlanes-verify" "$work/installed/libexec/tenlanes-server/"
    cp "$server" "$work/installed/bin/tenlanes-server"
    cp "$top"/build/web/* "$work/site/"
    chmod -R a+rX "$work/installed" "$work/site"
    chown nobody "$work/db"
    server=$work/installed/bin/tenlanes-server
    site=$work/site
else
    mkdir -p "$work/db"
fi
"${as_user[@]}" "$server" --listen 127.0.0.1:0 --database "$work/db/games.sqlite" --site "$site" --uploads-per-minute 0 \
    --live-posts-per-minute 0 --live-games 1000 --live-games-per-player 200 --spectators-per-address 2000 \
    >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
pids+=("$server_pid")
for _ in $(seq 300); do grep -q listening "$work/server.out" && break; sleep 0.1; done
port=$(sed -n 's|^tenlanes-server listening on http://127.0.0.1:\([0-9]*\)/$|\1|p' "$work/server.out")
[ -n "$port" ] || { cat "$work/server.err" >&2; exit 1; }
url="http://127.0.0.1:$port"

# player NAME ARG...: a game of seed 7 in an 80 x 25 terminal; its pid in $work/NAME.pid.
player() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    rm -f "$work/$name.pid"
    tmux -L "$socket" new-session -d -x 80 -y 25 -s "$name" \
        "sh -c 'echo \$\$ >$work/$name.pid; exec env TERM=xterm-256color XDG_STATE_HOME=$work/$name XDG_CONFIG_HOME=$work/$name $game --terminal --seed 7 --no-record $*'; sleep 600"
    for _ in $(seq 100); do [ -s "$work/$name.pid" ] && break; sleep 0.1; done
}
run_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
# streams N ID: N spectators' streams of the game, read and let be.
streams() {
    node -e '
const http = require("http");
const [port, id, n] = process.argv.slice(1).map(String);
let open = 0;
for (let i = 0; i < Number(n); ++i) {
  const agent = new http.Agent({keepAlive: false});
  http.get({host: "127.0.0.1", port, path: `/api/live/${id}`, agent, headers: {Accept: "text/event-stream"}}, (res) => {
    // A stream the server refused is no spectator: the figures would be of fewer.
    if (res.statusCode !== 200) {
      console.log(`refused: ${res.statusCode}`);
      process.exit(1);
    }
    if (++open === Number(n)) console.log("open");
    res.on("data", () => {});
  }).on("error", () => {});
}
setInterval(() => {}, 1000);
' "$port" "$1" "$2" >"$work/streams-$2.out" 2>&1 &
    streams_pid=$!
    pids+=($!)
    for _ in $(seq 300); do grep -q open "$work/streams-$2.out" && break; sleep 0.1; done
    grep -q '^open$' "$work/streams-$2.out" ||
        { echo "watch-figures: the spectators' streams did not all open: $(head -n1 "$work/streams-$2.out")" >&2; exit 1; }
}

# measure TITLE EXTRA_STREAMS [BENCH ARGS...]: one set-up.
measure() {
    local title=$1 extra=$2
    shift 2
    for session in shared plain watcher; do tmux -L "$socket" kill-session -t "$session" 2>/dev/null || true; done
    player shared --share --server "$url" --name "Ann$extra"
    player plain
    local id=
    for _ in $(seq 300); do
        id=$(curl -s "$url/api/live" | sed -n "s/.*\"game\":\"\([0-9a-f]\{16\}\)\",\"name\":\"Ann$extra\".*/\1/p")
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "watch-figures: the server never started the game" >&2; exit 1; }
    tmux -L "$socket" new-session -d -x 80 -y 25 -s watcher \
        "env TERM=xterm-256color $game --terminal --watch $url/live/$id; sleep 600"
    if [ -n "${window_pid:-}" ]; then kill "$window_pid" 2>/dev/null || true; wait "$window_pid" 2>/dev/null || true; fi
    "$game" --window --watch "$url/live/$id" </dev/null >"$work/window.out" 2>&1 &
    window_pid=$!
    pids+=($!)
    local window_id=
    for _ in $(seq 300); do
        window_id=$(xdotool search --name '^Ten Lanes$' 2>/dev/null | head -n1) && [ -n "$window_id" ] && break
        sleep 0.1
    done
    streams "$id" "$extra"
    if [ $# -gt 0 ]; then
        "$bench" "$port" "$server_pid" "$@" >"$work/bench.out" 2>&1 &
        bench_pid=$!
        pids+=($!)
        sleep 8  # its games started, their streams open and their lines coming
    fi
    local shared_pid plain_pid shared_before plain_before t0 t1
    shared_pid=$(cat "$work/shared.pid")
    plain_pid=$(cat "$work/plain.pid")
    shared_before=$(run_ns "$shared_pid")
    plain_before=$(run_ns "$plain_pid")
    t0=$(date +%s%N)
    echo "== $title =="
    (cd "$top/tests/web" && WINDOW_ID=$window_id WINDOW_PICTURE=$window_picture \
        node live_delay.mjs "$socket" shared watcher "$url/live/$id" "$keys" plain)
    t1=$(date +%s%N)
    awk -v s="$(run_ns "$shared_pid")" -v sb="$shared_before" -v p="$(run_ns "$plain_pid")" -v pb="$plain_before" \
        -v t=$((t1 - t0)) 'BEGIN {
        printf "  the player'"'"'s CPU: shared %.3f%% of a core, unshared %.3f%%, the difference %.3f%%\n",
            100 * (s - sb) / t, 100 * (p - pb) / t, 100 * ((s - sb) - (p - pb)) / t
    }'
    kill "$streams_pid" 2>/dev/null || true
    [ -n "${bench_pid:-}" ] && kill "$bench_pid" 2>/dev/null || true
    # What the other games' player met, refusals among it.
    [ -n "${bench_pid:-}" ] && grep -m5 '^live_bench:' "$work/bench.out" >&2 || true
}

# A session that stays, so that tmux's server outlives each set-up's.
tmux -L "$socket" new-session -d -s keep "sleep 3600"

measure "1 game, 1,000 spectators (tenlanes --watch in a terminal and a window, the page, 997 streams)" 997
measure "100 games of 10 spectators (this one: the three, 7 streams; 99 of live_bench)" 7 \
    99 10 1200 100
