#!/usr/bin/env bash
# Builds Ten Lanes and starts it in this terminal (80 x 25 or larger).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup-debian.sh"
build="$top/build/play"
if [ ! -x "$build/src/app/tenlanes" ]; then
    echo "Building Ten Lanes in $build (the first build takes a minute or two) ..."
fi
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DTENLANES_TESTS=OFF -DTENLANES_BENCH=OFF >/dev/null
# The build's own progress stays on the screen; a build that has nothing to
# do says so in a line or two.
cmake --build "$build" --target tenlanes -j "$(nproc)"
exec "$build/src/app/tenlanes"
