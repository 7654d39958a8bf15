#!/usr/bin/env bash
# Builds the Debian package of Ten Lanes and prints its path:
#   tools/package.sh      ->  build/package/tenlanes_<version>-1_<arch>.deb
#   tools/package.sh --arch arm64|armhf
#                         ->  build/cross-ARCH/tenlanes_<version>-1_ARCH.deb
#   tools/package.sh --server
#                         ->  build/package/tenlanes-server_<version>-1_<arch>.deb
# The server is a package of its own, made from the same build: its unit,
# its manual page and its libraries (Boost, SQLite, libpqxx, OpenSSL) never
# come with the game.
# The programs are compiled with Debian's own flags for the package's
# architecture (tools/debian-buildflags.sh), installed under /usr with the
# programs in /usr/games, and packed by CPack, which asks dpkg-shlibdeps for
# the package's dependencies.
# For ARCH the package is made in the cross build of tools/cross.sh, which
# compiles with the same flags: the programs its tests check under the
# emulator are the ones packed, and a tree already built is not built again.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
arch=
server=
case "${1:-}" in
    "") ;;
    --server) server=yes ;;
    --arch=*) arch=${1#--arch=} ;;
    --arch) arch=${2:-} ;;
    *) echo "usage: tools/package.sh [--arch arm64|armhf | --server]" >&2; exit 2 ;;
esac
if [ -n "$arch" ]; then
    case "$arch" in
        arm64 | armhf) ;;
        *) echo "package: --arch takes arm64 or armhf, not \"$arch\"" >&2; exit 2 ;;
    esac
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    if ! dir=$("$top/tools/cross.sh" "$arch" -DCMAKE_INSTALL_PREFIX=/usr -DTENLANES_DEBIAN_LAYOUT=ON 2>"$log"); then
        cat "$log" >&2
        exit 1
    fi
    # dpkg-shlibdeps looks up the libraries of the host architecture: ARCH's.
    export DEB_HOST_ARCH=$arch
else
    "$top/tools/setup-debian.sh" --package
    dir="$top/build/package"
    mapfile -t flags < <("$top/tools/debian-buildflags.sh")
    cmake -S "$top" -B "$dir" "${flags[@]}" -DCMAKE_INSTALL_PREFIX=/usr \
        -DTENLANES_DEBIAN_LAYOUT=ON -DTENLANES_TESTS=OFF -DTENLANES_BENCH=OFF >/dev/null
    cmake --build "$dir" -j "$(nproc)" >/dev/null
fi

if [ -n "$server" ]; then
    "$top/tools/package-server.sh" "$top" "$dir"
    exit
fi

rm -f "$dir"/tenlanes_*.deb
if ! (cd "$dir" && cpack -G DEB) >"$dir/cpack.log" 2>&1; then
    cat "$dir/cpack.log" >&2
    exit 1
fi
ls "$dir"/tenlanes_*.deb
