#!/usr/bin/env bash
# The live games' figures, measured on this machine (benchmarks, not tests):
# the delay from a line a player POSTs to the same line at its spectators
# (median, 99th percentile, most) and the server's memory, on one server
# process with an SQLite file,
#   - 1 player with 1,000 spectators, a line every 50 ms;
#   - 100 players with 10 spectators each, a line from each every 100 ms;
# and the same two on PostgreSQL, the spectators watching through a second
# process (the lines handed over by LISTEN/NOTIFY).
# From a key at the player to a spectator's screen (the terminal, the window
# and the page), in the same two set-ups, and the player's CPU: see
# tools/watch-figures.sh.
#   tools/live-figures.sh [BUILD]   BUILD: a built tree with TENLANES_SERVER
#                                   and TENLANES_BENCH (default build/bench)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/bench}" && pwd)
server=$build/src/server/tenlanes-server
bench=$build/bench/live_bench
[ -x "$server" ] && [ -x "$bench" ] ||
    { echo "live-figures: build tenlanes-server and live_bench in $build first" >&2; exit 2; }
work=$(mktemp -d)
chmod 755 "$work"
pids=()
pg_data=
pg_bin=/usr/lib/postgresql/15/bin
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "$pg_data" ] && "${as_user[@]}" "$pg_bin/pg_ctl" -D "$pg_data" -m immediate stop >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
# A prefix, not a function: the server started behind it is the process
# whose memory is read.
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chown nobody "$work"
    # nobody may not reach the build tree: the server and its replay
    # program, at the place the server looks for it.
    mkdir -p "$work/installed/bin" "$work/installed/libexec/tenlanes-server"
    cp "$(dirname "$server")/../libexec/tenlanes-server/tenlanes-verify" "$work/installed/libexec/tenlanes-server/"
    cp "$server" "$work/installed/bin/tenlanes-server"
    server=$work/installed/bin/tenlanes-server
else
    as_user=()
fi
cd "$work"
# A thousand streams and then some, on both ends.
ulimit -n 8192

# start NAME DATABASE: a server on a free port; its port in $port, its pid in $pid.
start() {
    "${as_user[@]}" "$server" --listen 127.0.0.1:0 --database "$2" --uploads-per-minute 0 --live-posts-per-minute 0 \
        --live-games 1000 >"$work/$1.out" 2>"$work/$1.err" &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 300); do grep -q listening "$work/$1.out" && break; sleep 0.1; done
    port=$(sed -n 's|^tenlanes-server listening on http://127.0.0.1:\([0-9]*\)/$|\1|p' "$work/$1.out")
    [ -n "$port" ] || { cat "$work/$1.err" >&2; exit 1; }
}

echo "== one server process, SQLite =="
start one "$work/games.sqlite"
"$bench" "$port" "$pid" 1 1000 300 50
"$bench" "$port" "$pid" 100 10 100 100

echo "== two server processes on PostgreSQL, the spectators on the other one =="
"${as_user[@]}" "$pg_bin/initdb" -D "$work/pg" --auth=trust -U tenlanes >/dev/null
pg_data=$work/pg
"${as_user[@]}" "$pg_bin/pg_ctl" -D "$pg_data" -l "$work/pg.log" -w -o "-k $work -c listen_addresses= -c max_connections=200" \
    start >/dev/null
pg_url="postgresql:///postgres?host=$work&user=tenlanes"
start players "$pg_url"
players_port=$port
start watchers "$pg_url"
"$bench" "$players_port" "$pid" 1 1000 300 50 "$port"
"$bench" "$players_port" "$pid" 100 10 100 100 "$port"
