#!/usr/bin/env bash
# The page: the game compiled to WebAssembly with Debian's emscripten, with
# the web backend, into build/web/ as static files (index.html, its script and
# style, tenlanes.js, tenlanes.wasm) that any web server can host.
#   tools/web.sh            build the page into build/web/
#   tools/web.sh serve [PORT]
#                           build it, then serve it on 127.0.0.1 (a free port
#                           unless PORT is given) and print the address
#   tools/web.sh bench      the heaviest tick state's tick, in WebAssembly
#                           under Node and natively, side by side, as a ratio
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup-debian.sh" --web
# Debian's emscripten runs its tools with Node and finds their modules there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=$(nproc)

build_page() {
    emcmake cmake -S "$top" -B "$top/build/web-build" -DTENLANES_WEB=ON -DCMAKE_BUILD_TYPE=Release -DTENLANES_WERROR=ON \
        -DTENLANES_WEB_SITE="$top/build/web" >/dev/null
    cmake --build "$top/build/web-build" -j "$jobs"
}

case "${1:-build}" in
    build) build_page; echo "The page is in $top/build/web/ ($(du -cb "$top"/build/web/* | tail -1 | cut -f1) bytes)" ;;
    serve) build_page; exec node "$top/tools/web-serve.mjs" "$top/build/web" "${2:-0}" ;;
    bench)
        emcmake cmake -S "$top" -B "$top/build/web-bench" -DTENLANES_WEB=ON -DTENLANES_WEB_BENCH=ON \
            -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$top/build/web-bench" -j "$jobs" --target heaviest_tick
        cmake -S "$top" -B "$top/build/native-bench" -DCMAKE_BUILD_TYPE=Release -DTENLANES_TESTS=OFF -DTENLANES_SERVER=OFF >/dev/null
        cmake --build "$top/build/native-bench" -j "$jobs" --target heaviest_tick
        native=$("$top/build/native-bench/bench/heaviest_tick")
        wasm=$(node --no-experimental-fetch "$top/build/web-bench/bench/heaviest_tick.js")
        echo "native:      $native ns per tick"
        echo "WebAssembly: $wasm ns per tick (Node $(node --version))"
        awk -v w="$wasm" -v n="$native" 'BEGIN { printf "ratio:       %.2f\n", w / n }'
        ;;
    *) echo "usage: tools/web.sh [build | serve [PORT] | bench]" >&2; exit 2 ;;
esac
