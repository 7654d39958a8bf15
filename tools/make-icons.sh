#!/usr/bin/env bash
# Renders the icon's PNG sizes for the hicolor theme from its SVG, into
# packaging/desktop/icons/, and the pages' favicon.ico from three of them.
# Run it after changing tenlanes.svg and commit the PNGs and the .ico: the
# build uses them as they are. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
desktop=$top/packaging/desktop
for size in 16 24 32 48 64 128 256; do
    mkdir -p "$desktop/icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$desktop/tenlanes.svg" -o "$desktop/icons/${size}x${size}/tenlanes.png"
done

# favicon.ico: the 16, 32 and 48 pixel PNGs as they are, each behind a
# directory entry (an ICO may hold PNG images; every browser reads them).
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
sizes=(16 32 48)
{
    le16 0; le16 1; le16 ${#sizes[@]}
    offset=$((6 + 16 * ${#sizes[@]}))
    for size in "${sizes[@]}"; do
        bytes=$(stat -c %s "$desktop/icons/${size}x${size}/tenlanes.png")
        printf "\\x$(printf %02x "$size")\\x$(printf %02x "$size")\\x00\\x00"
        le16 1; le16 32; le32 "$bytes"; le32 "$offset"
        offset=$((offset + bytes))
    done
    for size in "${sizes[@]}"; do cat "$desktop/icons/${size}x${size}/tenlanes.png"; done
} >"$desktop/favicon.ico"
