#!/usr/bin/env bash
# How much slower the simulator of a cross build runs under its emulator
# than the machine's own, in the busy game of tools/callgrind-ticks.sh
# (tools/busy-keys.sh): the CPU time of the best of three runs of each, taken
# one after the other in the same run of this script, and their ratio. Only
# the ratio means much: the times move with the load of the machine.
#   tools/emulation-speed.sh NATIVE_BUILD CROSS_BUILD [TICKS]
# e.g. tools/emulation-speed.sh build/test build/cross-arm64
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
    echo "usage: tools/emulation-speed.sh NATIVE_BUILD CROSS_BUILD [TICKS]" >&2
    exit 2
fi
native="$1/src/sim/tenlanes-sim"
emulated="$2/emulated/tenlanes-sim"
ticks=${3:-100000}
for program in "$native" "$emulated" /usr/bin/time; do
    [ -x "$program" ] || { echo "emulation-speed: no $program" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$top/tools/busy-keys.sh" "$ticks" >"$work/busy.keys"
run=(--seed 5 --keys "$work/busy.keys" --ticks "$ticks")

best_cpu_ms() { # the user and system time of the quickest of three runs of "$@"
    local best= ms
    for _ in 1 2 3; do
        /usr/bin/time -o "$work/time" -f '%U %S' "$@" >/dev/null
        ms=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/time")
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    [ "$best" -gt 0 ] || best=1
    echo "$best"
}
# Both print the same state, or the comparison means nothing.
cmp -s <("$native" "${run[@]}" --state) <("$emulated" "${run[@]}" --state) ||
    { echo "emulation-speed: the two simulators play different games" >&2; exit 1; }
native_ms=$(best_cpu_ms "$native" "${run[@]}")
emulated_ms=$(best_cpu_ms "$emulated" "${run[@]}")
echo "busy game of $ticks ticks, CPU time of the best of three runs:"
printf '  %8d ms  %s\n' "$native_ms" "$native" "$emulated_ms" "$emulated"
awk -v a="$emulated_ms" -v n="$native_ms" 'BEGIN { printf "  the emulated simulator takes %.1f times as long\n", a / n }'
