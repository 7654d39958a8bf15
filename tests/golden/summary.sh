#!/usr/bin/env bash
# What tenlanes-sim prints for one seeded run, in a form a person can diff:
# a digest of the frames of every 500 ticks (so a difference names the ticks
# it lies in), then the last frame and the record as they are.
#   summary.sh TENLANES_SIM SEED KEY_FILE|- TICKS
set -euo pipefail
sim=$1 seed=$2 keys=$3 ticks=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

args=(--seed "$seed" --ticks "$ticks" --frames --state)
[ "$keys" = - ] || args+=(--keys "$keys")
"$sim" "${args[@]}" >"$work/out"

keys_arg=""
[ "$keys" = - ] || keys_arg=" --keys $(basename "$keys")"
echo "# tenlanes-sim --seed $seed$keys_arg --ticks $ticks --frames --state"
echo "# made by tests/recordings/make_golden.sh; a difference after a meant change: run it again"
# The record begins at its first line "{"; a row of a frame is 80 characters.
state_at=$(grep -n -m1 -x '{' "$work/out" | cut -d: -f1)
head -n $((state_at - 1)) "$work/out" >"$work/frames"
awk -v dir="$work" '
    /^frame [0-9]+ tick [0-9]+ read [0-9]+$/ { file = sprintf("%s/ticks%09d", dir, int(($4 - 1) / 500) * 500 + 1) }
    { print > file }
' "$work/frames"
for chunk in "$work"/ticks*; do
    from=$((10#${chunk##*/ticks}))
    echo "frames of ticks $from to $((from + 499)): $(sha256sum <"$chunk" | cut -c1-16)"
done
echo "last frame:"
last=$(grep -n '^frame ' "$work/frames" | tail -n 1 | cut -d: -f1)
tail -n +"$last" "$work/frames"
echo "record:"
tail -n +"$state_at" "$work/out"
