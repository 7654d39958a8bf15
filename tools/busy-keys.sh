#!/usr/bin/env bash
# Prints the key script of a busy game for tenlanes-sim: a key arrives at
# one read in three on average, mostly purchases, placements and unit
# choices; no key 8, so the run never quits. Its keys reach read 3 x TICKS.
# The same script every time (its own generator), for measurements to compare.
#   tools/busy-keys.sh TICKS > busy.keys
set -euo pipefail
ticks=${1:-}
[[ $ticks =~ ^[1-9][0-9]{0,6}$ ]] || { echo "usage: tools/busy-keys.sh TICKS   (1 to 9999999)" >&2; exit 2; }
codes=(0 2 4 6 6 9 10 11 13 13 13 42)
seed=12345
read=0
while [ "$read" -lt $((3 * ticks)) ]; do
    seed=$(((seed * 1103515245 + 12345) % 2147483648))
    read=$((read + 1 + (seed >> 16) % 5))
    echo "$read ${codes[$(((seed >> 8) % ${#codes[@]}))]}"
done
