#!/usr/bin/env bash
# The server's figures, measured on this machine in one run (benchmarks, not
# tests):
#   - replay speed: game ticks per CPU second on tests/recordings and on a
#     long game (tests/key_scripts/wave_60.keys as a recording, 37,000 ticks
#     to wave 61), in one process as the replay child runs them, and the
#     whole child (start, replay, verdict) for the long game;
#   - the whole replay child (tenlanes-verify: start, replay, hash, verdict)
#     against tenlanes-sim playing the same recording, for a game of 2,000
#     ticks and the long one: the instructions callgrind counts (when
#     valgrind is installed) and the CPU time of many runs taken in turns,
#     each as a ratio;
#   - table reads a second and their latency percentiles from 200 keep-alive
#     clients (wrk) while uploads are replayed without a pause;
#   - the server's memory with 2,000 idle connections open;
#   - tables of 10,000 and of 1,000,000 games (filled in the store's own
#     schema in one statement), side by side: each read a second (wrk, 50
#     keep-alive clients, 5 s) against nginx serving the same bytes of JSON
#     from a file, an upload's time, and the first page read while two
#     clients upload or five read deep pages, each as a ratio.
#   tools/server-figures.sh [BUILD] [--tables-only] [--postgresql]
#     BUILD: a built tree with TENLANES_SERVER and TENLANES_BENCH (default
#     build/bench); --tables-only: the tables' figures alone (they need only
#     the server); --postgresql: the tables on PostgreSQL too.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build/bench
tables_only=0
postgresql=0
for arg; do
    case $arg in
        --tables-only) tables_only=1 ;;
        --postgresql) postgresql=1 ;;
        -*) echo "server-figures: no option $arg" >&2; exit 2 ;;
        *) build=$arg ;;
    esac
done
server=$build/src/server/tenlanes-server
child=$build/src/libexec/tenlanes-server/tenlanes-verify
sim=$build/src/sim/tenlanes-sim
if [ "$tables_only" = 1 ]; then
    [ -x "$server" ] && [ -x "$child" ] ||
        { echo "server-figures: build tenlanes-server in $build first" >&2; exit 2; }
else
    [ -x "$server" ] && [ -x "$child" ] && [ -x "$sim" ] && [ -x "$build/bench/verify_speed" ] ||
        { echo "server-figures: build tenlanes-server, tenlanes-sim and verify_speed in $build first" >&2; exit 2; }
fi
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -f "$work/pg.url" ] && "$top/tests/server/postgres_cluster.sh" stop "$work/pg.url" || true
    rm -rf "$work"
}
trap cleanup EXIT
if [ "$(id -u)" -eq 0 ]; then
    as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
    chown nobody "$work"
else
    as_user() { "$@"; }
fi

# shellcheck source=tools/table-figures.sh
. "$top/tools/table-figures.sh"
if [ "$tables_only" = 1 ]; then
    table_figures
    exit 0
fi

{ echo "seed 9"; grep -Ev '^(#|$)' "$top/tests/key_scripts/wave_60.keys"; echo "end 37132 quit"; } >"$work/wave-60.keys"
# The same player's first 2,000 ticks, to wave 4.
{ echo "seed 9"; grep -Ev '^(#|$)' "$top/tests/key_scripts/wave_60.keys" | awk '$1 <= 2037'; echo "end 2037 quit"; } \
    >"$work/ticks-2000.keys"

echo "== replay speed =="
"$build/bench/verify_speed" "$top"/tests/recordings/*.keys "$work/wave-60.keys"
/usr/bin/time -f "the whole replay child, wave-60.keys: %e s, %U s user + %S s system, %M kB at most" \
    "$child" <"$work/wave-60.keys"

echo "== the replay child against tenlanes-sim on the same recording =="
for recording in ticks-2000 wave-60; do
    echo "$recording.keys: the child says: $("$child" <"$work/$recording.keys")"
done
if command -v valgrind >/dev/null; then
    # Every instruction of the process, the dynamic loader's included.
    instructions() {
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
            sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
    }
    child_ir=$(instructions "$child" <"$work/ticks-2000.keys")
    sim_ir=$(instructions "$sim" --keys "$work/ticks-2000.keys")
    awk -v c="$child_ir" -v s="$sim_ir" 'BEGIN {
        printf "ticks-2000.keys, instructions: the child %d, tenlanes-sim %d: %.3fx\n", c, s, c / s }'
else
    echo "(valgrind is not installed: no instruction counts)"
fi
# CPU time (user and system, from the kernel's accounting of waited-for
# children) over many runs, the two programs in turns so that the machine's
# load falls on both alike; the child is given the recording on a pipe, as
# the server gives it.
python3 - "$child" "$sim" "$work/ticks-2000.keys" 300 "$work/wave-60.keys" 10 <<'PY'
import resource, subprocess, sys
child, sim = sys.argv[1], sys.argv[2]
def cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime
for path, runs in zip(sys.argv[3::2], sys.argv[4::2]):
    runs = int(runs)
    with open(path, "rb") as f:
        recording = f.read()
    spent = {"child": 0.0, "sim": 0.0}
    for _ in range(runs):
        for name in ("child", "sim"):
            before = cpu()
            if name == "child":
                subprocess.run([child], input=recording, stdout=subprocess.DEVNULL, check=True)
            else:
                subprocess.run([sim, "--keys", path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
            spent[name] += cpu() - before
    c, s = (1000 * spent[n] / runs for n in ("child", "sim"))
    print(f"{path.rsplit('/', 1)[-1]}, CPU a run over {runs} runs each: the child {c:.2f} ms, "
          f"tenlanes-sim {s:.2f} ms: {c / s:.3f}x")
PY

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
kill "${pids[@]}" 2>/dev/null || true
pids=()

table_figures
