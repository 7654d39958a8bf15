#!/usr/bin/env bash
# Builds Ten Lanes (the game and the simulator, tenlanes-sim) and starts the
# game in this terminal (80 x 25 or larger).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup-debian.sh"
build="$top/build/play"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DTENLANES_TESTS=OFF -DTENLANES_BENCH=OFF >/dev/null
targets=(--target tenlanes tenlanes-sim -j "$(nproc)")
if [ ! -x "$build/src/app/tenlanes" ] || [ ! -x "$build/src/sim/tenlanes-sim" ]; then
    # The first build shows its progress.
    echo "Building Ten Lanes in $build (the first build takes a minute or two) ..."
    cmake --build "$build" "${targets[@]}"
else
    # Later builds show only what they compile: nothing when nothing changed.
    cmake --build "$build" "${targets[@]}" |
        { grep -v -e '^\[ *[0-9]*%\] Built target ' -e 'Consolidate compiler generated dependencies' || true; }
fi
echo "The simulator, for replays: $build/src/sim/tenlanes-sim (see README, Replays)."
exec "$build/src/app/tenlanes"
