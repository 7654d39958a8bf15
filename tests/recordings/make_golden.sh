#!/usr/bin/env bash
# Makes the golden data of tests/golden again with the built programs: one
# fixture per line of tests/golden/cases from the simulator, and the digests
# of the crowded and late states (tick_digests.txt) from the game's tests. Run it when a change to the rules
# is meant to change the game, after building, and check the new fixtures in
# with the change (read their diff first):
#   tests/recordings/make_golden.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
sim=$build/src/sim/tenlanes-sim
golden=$(cd "$(dirname "$0")/../golden" && pwd)
rm -f "$golden"/*.golden
grep -v '^#' "$golden/cases" | while read -r seed keys ticks; do
    name="seed$seed-${keys%.keys}"
    [ "$keys" = - ] && name="seed$seed"
    path=-
    [ "$keys" = - ] || path="$golden/../key_scripts/$keys"
    "$golden/summary.sh" "$sim" "$seed" "$path" "$ticks" >"$golden/$name.golden"
    echo "made $name.golden"
done
TENLANES_MAKE_GOLDEN=1 "$build/tests/game_tests" --gtest_filter='TickDigest.*' >/dev/null
echo "made tick_digests.txt"
