#!/usr/bin/env bash
# Plays one game with two builds of tenlanes-sim, the machine's own and one
# of another architecture (run through its emulator), and fails unless both
# print the same bytes, on standard output and standard error, and end with
# the same status.
#   same_game.sh NATIVE_SIM OTHER_SIM SIM_ARGUMENT...
# A key file argument may be @busy:TICKS, for tools/busy-keys.sh's script.
set -u
native=$1
other=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
top=$(cd "$(dirname "$0")/../.." && pwd)

args=()
for arg in "$@"; do
    if [[ $arg =~ ^@busy:([0-9]+)$ ]]; then
        "$top/tools/busy-keys.sh" "${BASH_REMATCH[1]}" >"$work/busy.keys" || exit 1
        arg=$work/busy.keys
    fi
    args+=("$arg")
done

# Both at once, their standard outputs compared as they come (they may run
# to hundreds of megabytes); the emulated one takes far longer.
play() { # NAME PROGRAM: runs PROGRAM with the arguments, keeps its status
    "$2" "${args[@]}" 2>"$work/$1.err"
    echo $? >"$work/$1.status"
}
mkfifo "$work/native.out" "$work/other.out"
play native "$native" >"$work/native.out" &
native_pid=$!
play other "$other" >"$work/other.out" &
other_pid=$!
out_difference=$(cmp "$work/native.out" "$work/other.out" 2>&1)
out_same=$?
wait "$native_pid" "$other_pid"
native_status=$(cat "$work/native.status")
other_status=$(cat "$work/other.status")

failed=0
if [ "$out_same" != 0 ]; then
    echo "FAIL: standard output differs: $out_difference" >&2
    line=$(sed -n 's/.*line \([0-9]*\).*/\1/p' <<<"$out_difference")
    if [ -n "$line" ]; then
        echo "  native: $("$native" "${args[@]}" 2>/dev/null | sed -n "${line}{p;q}")" >&2
        echo "  other:  $("$other" "${args[@]}" 2>/dev/null | sed -n "${line}{p;q}")" >&2
    fi
    failed=1
fi
if ! difference=$(cmp "$work/native.err" "$work/other.err" 2>&1); then
    echo "FAIL: standard error differs: $difference" >&2
    diff "$work/native.err" "$work/other.err" | head -n 10 >&2
    failed=1
fi
if [ "$native_status" != "$other_status" ]; then
    echo "FAIL: exit status $native_status natively, $other_status on the other" >&2
    failed=1
fi
[ "$failed" = 0 ] || exit 1
echo "the same output and exit status $native_status from both"
