#!/usr/bin/env bash
# Builds Ten Lanes and starts it in this terminal (25 x 80 or larger).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup-debian.sh"
cmake -S "$top" -B "$top/build/play" -DCMAKE_BUILD_TYPE=Release \
    -DTENLANES_TESTS=OFF -DTENLANES_BENCH=OFF >/dev/null
cmake --build "$top/build/play" --target tenlanes -j "$(nproc)" >/dev/null
exec "$top/build/play/src/app/tenlanes"
