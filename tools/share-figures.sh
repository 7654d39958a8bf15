#!/usr/bin/env bash
# What sharing a game as it is played (tenlanes --share) costs the player:
# the CPU of the game in a terminal (tmux, 80 x 26, so that the hint line
# shows where it is watched) over SECONDS with no key pressed, without and
# with --share, against a small local stand-in for a server that confirms
# every line (Node, on 127.0.0.1). The CPU is the kernel's count of every
# thread's run time (/proc/PID/task/*/schedstat); the sender's own thread is
# counted apart. These are measurements, not tests: the load of the machine
# moves them.
#   tools/share-figures.sh [BUILD] [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/dev}
seconds=${2:-60}
game="$build/src/app/tenlanes"
work=$(mktemp -d)
socket="share-figures-$$"
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

# The stand-in: POST /api/live starts the game, POST /api/live/ID?from=K
# takes lines K, ... and answers {"confirmed":N}; GET /count says how many
# requests came.
node -e '
const http = require("http");
let lines = 0, requests = 0;
http.createServer((req, res) => {
  let body = "";
  req.on("data", (d) => { body += d; });
  req.on("end", () => {
    const answer = (status, value) => {
      const text = JSON.stringify(value);
      res.writeHead(status, {"Content-Type": "application/json", "Content-Length": Buffer.byteLength(text)});
      res.end(text);
    };
    if (req.method === "GET") return answer(200, {requests});
    ++requests;
    const n = (body.match(/\n/g) || []).length;
    if (req.url.startsWith("/api/live?")) {
      lines = n;
      return answer(201, {game: "0123456789abcdef", url: "/live/0123456789abcdef", confirmed: lines});
    }
    const from = Number((req.url.match(/from=(\d+)/) || [0, 0])[1]);
    lines = Math.max(lines, from - 1 + n);
    answer(200, {confirmed: lines});
  });
}).listen(0, "127.0.0.1", function () { console.log(this.address().port); });
' >"$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat "$work/port")"

# Nanoseconds every thread of PID has run: all of them, and all but the first.
run_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
others_ns() {
    local pid=$1 t s=0
    for t in /proc/"$pid"/task/*; do
        [ "${t##*/}" = "$pid" ] || s=$((s + $(cut -d' ' -f1 "$t/schedstat")))
    done
    echo "$s"
}

# measure NAME ARG...: the game's CPU over the seconds, as a share of a core.
measure() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    tmux -L "$socket" new-session -d -x 80 -y 26 -s "$name" \
        "sh -c 'echo \$\$ >$work/$name/pid; exec env TERM=xterm-256color XDG_STATE_HOME=$work/$name XDG_CONFIG_HOME=$work/$name $game --seed 42 $* 2>$work/$name/err'; sleep 600"
    for _ in $(seq 100); do [ -s "$work/$name/pid" ] && break; sleep 0.1; done
    local pid
    pid=$(cat "$work/$name/pid")
    sleep 2
    local before others_before requests_before
    before=$(run_ns "$pid")
    others_before=$(others_ns "$pid")
    requests_before=$(curl -s "$url/count" | sed 's/[^0-9]//g')
    sleep "$seconds"
    local after others_after requests_after
    after=$(run_ns "$pid")
    others_after=$(others_ns "$pid")
    requests_after=$(curl -s "$url/count" | sed 's/[^0-9]//g')
    local hint
    hint=$(tmux -L "$socket" capture-pane -p -t "$name" | sed -n 26p)
    tmux -L "$socket" send-keys -t "$name" q
    sleep 1
    tmux -L "$socket" send-keys -t "$name" q
    awk -v a="$after" -v b="$before" -v oa="$others_after" -v ob="$others_before" -v s="$seconds" \
        -v r=$((requests_after - requests_before)) -v name="$name" -v hint="$hint" 'BEGIN {
        printf "%-10s %.3f%% of a core", name, 100 * (a - b) / 1e9 / s
        if (oa > ob) printf " (other threads %.3f%%, %.1f requests a second)", 100 * (oa - ob) / 1e9 / s, r / s
        printf "\n"
        if (hint != "") printf "           under the picture: %s\n", hint
    }'
}

echo "tenlanes --seed 42, $seconds s from 2 s after the start, no key pressed:"
measure plain
measure shared --share --server "$url" --name Ann
