#!/usr/bin/env bash
# Prints what a tick costs in instructions, counted by callgrind, for every
# state of bench/tick_states.h, and what tenlanes-sim costs per tick of a busy
# game and per printed frame. Instruction counts do not depend on the load of
# the machine; the "times real time" figure does, and is only a guide (for
# the states, bench/tick_bench gives times too).
#
#   tools/callgrind-ticks.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/callgrind, a Release build made here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build/callgrind"}
for tool in valgrind /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "callgrind-ticks: $tool is not installed" >&2; exit 1; }
done

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTENLANES_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tick_profile tenlanes-sim >/dev/null
profile="$build/bench/tick_profile"
sim="$build/src/sim/tenlanes-sim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The instructions callgrind collected in a run of "$@"; with a toggle
# function, only those inside it.
instructions() {
    local toggle=$1
    shift
    local args=(--tool=callgrind --callgrind-out-file=/dev/null)
    [ -n "$toggle" ] && args+=(--toggle-collect="$toggle")
    valgrind "${args[@]}" "$@" 2>&1 >/dev/null | sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

printf '%-12s %8s %14s\n' state ticks instr/tick
# The heaviest state is measured over fewer ticks: every one is alike.
for state in opening:500 countdown:300 midGame:300 shotsFlying:200 heaviest:20; do
    name=${state%%:*}
    n=${state#*:}
    ir=$(instructions '*measuredTick*' "$profile" "$name" "$n")
    printf '%-12s %8d %14d\n' "$name" "$n" $((ir / n))
done

# A busy game (tools/busy-keys.sh): its first 20,000 ticks are counted,
# 100,000 are timed.
ticks=20000
longTicks=100000
"$top/tools/busy-keys.sh" "$longTicks" >"$work/busy.keys"
run=(--seed 5 --keys "$work/busy.keys" --ticks "$ticks")
long=(--seed 5 --keys "$work/busy.keys" --ticks "$longTicks")
plain=$(instructions '' "$sim" "${run[@]}")
framed=$(instructions '' "$sim" "${run[@]}" --frames)
frames=$("$sim" "${run[@]}" --frames | grep -c '^frame ')
echo
echo "tenlanes-sim, busy game of $ticks ticks ($frames frames):"
printf '  %d instructions per tick without --frames\n' $((plain / ticks))
printf '  %d instructions per printed frame\n' $(((framed - plain) / frames))

# Speed against the game's default 70 ms per tick, by the CPU time of the
# best of three runs (the wall clock of a shared machine says more about the
# other jobs on it).
cpu_ns() { # the user and system time of "$@", in nanoseconds
    /usr/bin/time -o "$work/time" -f '%U %S' "$@" >/dev/null
    awk '{ printf "%d", ($1 + $2) * 1e9 }' "$work/time"
}
best=
for _ in 1 2 3; do
    ns=$(cpu_ns "$sim" "${long[@]}")
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
done
[ "$best" -gt 0 ] || best=1
printf '  %d times real time (%d ms of CPU time for %d ticks)\n' $((longTicks * 70000000 / best)) \
    $((best / 1000000)) "$longTicks"
