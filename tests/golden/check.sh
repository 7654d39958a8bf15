#!/usr/bin/env bash
# Runs a golden run again and shows how it differs from its fixture.
#   check.sh TENLANES_SIM FIXTURE
set -uo pipefail
sim=$1 fixture=$2
here=$(cd "$(dirname "$0")" && pwd)
read -r seed keys ticks < <(sed -n '1s/^# tenlanes-sim --seed \([0-9]*\)\( --keys \([^ ]*\)\)\? --ticks \([0-9]*\) .*/\1 \3 \4/p' "$fixture" |
    awk '{ if (NF == 2) print $1, "-", $2; else print }')
[ "$keys" = - ] || keys="$here/../key_scripts/$keys"
if ! diff -u "$fixture" <("$here/summary.sh" "$sim" "$seed" "$keys" "$ticks"); then
    echo "FAIL [$fixture]: the run differs; after a meant change: tests/recordings/make_golden.sh BUILD_DIR" >&2
    exit 1
fi
