#!/usr/bin/env bash
# Renders the icon's PNG sizes for the hicolor theme from its SVG, into
# packaging/desktop/icons/. Run it after changing tenlanes.svg and commit the
# PNGs: the build uses them as they are. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
desktop=$top/packaging/desktop
for size in 16 24 32 48 64 128 256; do
    mkdir -p "$desktop/icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$desktop/tenlanes.svg" -o "$desktop/icons/${size}x${size}/tenlanes.png"
done
