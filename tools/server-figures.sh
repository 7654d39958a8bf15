#!/usr/bin/env bash
# The server's figures, measured on this machine in one run (benchmarks, not
# tests):
#   - replay speed: game ticks per CPU second on tests/recordings and on a
#     long game (tests/key_scripts/wave_60.keys as a recording, 37,000 ticks
#     to wave 61), in one process as the replay child runs them, and the
#     whole child (start, replay, verdict) for the long game;
#   - table reads a second and their latency percentiles from 200 keep-alive
#     clients (wrk) while uploads are replayed without a pause;
#   - the server's memory with 2,000 idle connections open.
#   tools/server-figures.sh [BUILD]   BUILD: a built tree with TENLANES_SERVER
#                                     and TENLANES_BENCH (default build/bench)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/bench}
server=$build/src/server/tenlanes-server
[ -x "$server" ] && [ -x "$build/bench/verify_speed" ] ||
    { echo "server-figures: build tenlanes-server and verify_speed in $build first" >&2; exit 2; }
work=$(mktemp -d)
chmod 755 "$work"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
if [ "$(id -u)" -eq 0 ]; then
    as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
    chown nobody "$work"
else
    as_user() { "$@"; }
fi

{ echo "seed 9"; grep -Ev '^(#|$)' "$top/tests/key_scripts/wave_60.keys"; echo "end 37132 quit"; } >"$work/wave-60.keys"

echo "== replay speed =="
"$build/bench/verify_speed" "$top"/tests/recordings/*.keys "$work/wave-60.keys"
/usr/bin/time -f "the whole replay child, wave-60.keys: %e s, %U s user + %S s system, %M kB at most" \
    "$server" --verify-child <"$work/wave-60.keys"

echo "== table reads from 200 keep-alive clients while uploads replay =="
ulimit -n 8192
as_user "$server" --listen 127.0.0.1:0 --database "$work/games.sqlite" --uploads-per-minute 0 --timeout 600 \
    >"$work/out" 2>"$work/err" &
pids+=($!)
for _ in $(seq 100); do grep -q listening "$work/out" && break; sleep 0.1; done
# The server itself, not the shell that started it.
pid=$(pgrep -P "${pids[0]}" || echo "${pids[0]}")
url=$(sed -n 's/^tenlanes-server listening on //p' "$work/out")
token=0123456789abcdef0123456789abcdef
# A table of 60 games to read (each a game of its own: another end read).
for n in $(seq 2000 2059); do
    printf 'seed 5\nend %s quit\n' "$n" | curl -sS -o /dev/null -H "Authorization: Bearer $token" \
        --data-binary @- "${url}api/games?name=bench"
done
# Uploads without a pause, two at a time: every one is replayed again.
uploader() {
    while :; do
        curl -sS -o /dev/null -H "Authorization: Bearer $token" --data-binary @"$top/tests/recordings/every-kind.keys" \
            "${url}api/games?name=bench" || true
    done
}
uploader & pids+=($!)
uploader & pids+=($!)
wrk -t2 -c200 -d20s --latency "${url}api/scores" | sed -n '/Latency Distribution/,$p'

echo "== memory with 2,000 idle connections =="
rss() { sed -n 's/^VmRSS:[[:space:]]*//p' "/proc/$pid/status"; }
kill "${pids[@]:1}" 2>/dev/null || true
echo "before: $(rss)"
python3 - "$url" "$pid" <<'PY'
import socket, sys, time, urllib.parse
u = urllib.parse.urlparse(sys.argv[1])
held = []
for _ in range(2000):
    s = socket.create_connection((u.hostname, u.port))
    held.append(s)
# One request on each, answered, then left open and idle.
for s in held:
    s.sendall(b"GET /api/daily HTTP/1.1\r\nHost: x\r\n\r\n")
for s in held:
    s.recv(4096)
with open(f"/proc/{sys.argv[2]}/status") as f:
    rss = [l for l in f if l.startswith("VmRSS")][0].split()[1]
print(f"with 2000 idle keep-alive connections: {rss} kB")
PY
