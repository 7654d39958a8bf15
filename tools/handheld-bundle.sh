#!/usr/bin/env bash
# Packs the game of a built tree into one archive for a handheld's firmware
# and prints the archive's path:
#   tools/handheld-bundle.sh TREE ARCH [OUT]
# TREE is a build tree whose src/app/tenlanes is built for ARCH (arm64, or
# amd64 for a machine like this one); OUT is the archive to write (default
# TREE/tenlanes-handheld-VERSION-ARCH.tar.gz). tools/package.sh --handheld
# ARCH calls it on the cross build, and the handheld guests' tests on theirs.
# The archive holds one folder, tenlanes-handheld/:
#   tenlanes       the game
#   tenlanes.sh    the launcher: full screen on the console (KMSDRM), the
#                  libraries and the font from beside it
#   lib/           every library the game needs that a handheld's firmware
#                  does not give: all but the C library, SDL2 and its
#                  GL/EGL/DRM stack (found by their names on this machine,
#                  among ARCH's multiarch libraries)
#   DejaVuSansMono.ttf, 4x6.pcf.gz, 5x8.pcf.gz, 6x9.pcf.gz
#                  the fonts, beside the game, where it looks first: the
#                  scalable one, and the misc-fixed bitmap ones for cells too
#                  small for it (a 320 x 240 screen's); their licences in
#                  licences/
#   LICENSE, GLIBC the game's licence; the oldest C library that runs it
#                  (the highest GLIBC_ version any of these files asks for)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-} arch=${2:-} out=${3:-}
case "$arch" in
    arm64) triplet=aarch64-linux-gnu ;;
    amd64) triplet=x86_64-linux-gnu ;;
    armhf) triplet=arm-linux-gnueabihf ;;
    *) echo "usage: tools/handheld-bundle.sh TREE arm64|amd64|armhf [OUT]" >&2; exit 2 ;;
esac
game=$tree/src/app/tenlanes
[ -f "$game" ] || { echo "handheld-bundle: no game in \"$tree\" (src/app/tenlanes)" >&2; exit 2; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")
[ -n "$out" ] || out=$tree/tenlanes-handheld-$version-$arch.tar.gz

# What the firmware gives: the C library (with its loader and the libraries
# glibc splits off), SDL2, and what SDL2 draws and reads input through.
given() {
    case "$1" in
        ld-linux* | libc.so.* | libm.so.* | libpthread.so.* | libdl.so.* | librt.so.* | libresolv.so.* | libutil.so.* | \
            libanl.so.* | libmvec.so.*) return 0 ;;
        libSDL2-2.0.so.* | libEGL* | libGL* | libgbm.so.* | libdrm.so.* | libdrm_*.so.* | libudev.so.*) return 0 ;;
    esac
    return 1
}
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }
# Where the dynamic loader of ARCH finds NAME on this machine.
find_library() {
    local dir
    for dir in "/lib/$triplet" "/usr/lib/$triplet" /lib /usr/lib; do
        [ -e "$dir/$1" ] && { echo "$dir/$1"; return 0; }
    done
    echo "handheld-bundle: the game needs $1, which is not installed for $arch" >&2
    return 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/tenlanes-handheld
mkdir -p "$root/lib" "$root/licences"
# Without its debugging symbols, which a handheld has no use for.
strip=$triplet-strip
command -v "$strip" >/dev/null || strip=strip
"$strip" --strip-unneeded -o "$root/tenlanes" "$game"
# The libraries' closure, breadth first, stopping at what the firmware gives.
queue=("$root/tenlanes")
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    for name in $(needed "$file"); do
        given "$name" && continue
        [ -e "$root/lib/$name" ] && continue
        cp -L "$(find_library "$name")" "$root/lib/$name"
        queue+=("$root/lib/$name")
    done
done
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$root/"
cp /usr/share/doc/fonts-dejavu-core/copyright "$root/licences/fonts-dejavu-core"
for name in 4x6 5x8 6x9; do cp "/usr/share/fonts/X11/misc/$name.pcf.gz" "$root/"; done
cp /usr/share/doc/xfonts-base/copyright "$root/licences/xfonts-base"
cp "$top/LICENSE" "$root/LICENSE"
# The oldest C library that runs them: the highest symbol version of glibc's
# any file asks for.
for file in "$root/tenlanes" "$root"/lib/*; do
    readelf -V --wide "$file" | sed -n 's/.*Name: GLIBC_\([0-9.]*\) .*/\1/p'
done | sort -uV | tail -n1 >"$root/GLIBC"
cat >"$root/tenlanes.sh" <<'EOF'
#!/bin/sh
# Starts Ten Lanes full screen on the console of a handheld (SDL's KMSDRM
# video driver, no X server), with the libraries and the font beside this
# script. Options are passed on to the game (tenlanes --help).
here=$(cd "$(dirname "$0")" && pwd)
LD_LIBRARY_PATH="$here/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The console's own driver unless another is asked for. The game finds its
# fonts beside itself.
SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-kmsdrm}
export LD_LIBRARY_PATH SDL_VIDEODRIVER
exec "$here/tenlanes" --window --fullscreen "$@"
EOF
chmod 755 "$root/tenlanes.sh"
mkdir -p "$(dirname "$out")"
tar -C "$work" --owner=0 --group=0 --sort=name -czf "$out.new" tenlanes-handheld
mv "$out.new" "$out"
echo "$out"
