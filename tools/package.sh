#!/usr/bin/env bash
# Builds the Debian package of Ten Lanes and prints its path:
#   tools/package.sh      ->  build/package/tenlanes_<version>-1_<arch>.deb
#   tools/package.sh --arch arm64|armhf
#                         ->  build/cross-ARCH/tenlanes_<version>-1_ARCH.deb
#   tools/package.sh --build DIR
#                         ->  DIR/tenlanes_<version>-1_<arch>.deb
#   tools/package.sh --server [--build DIR]
#                         ->  build/package/ (or DIR/) tenlanes-server_<version>-1_<arch>.deb
#   tools/package.sh --handheld arm64|armhf
#                         ->  build/cross-ARCH/tenlanes-handheld-<version>-ARCH.tar.gz
# The server is a package of its own, made from the same build: its unit,
# its manual page, the page it serves (tools/web.sh's, built first; with
# --build DIR, the one DIR was configured with, TENLANES_WEB_PAGE) and its
# libraries (Boost, SQLite, libpqxx, OpenSSL) never come with the game.
# The programs are compiled with Debian's own flags for the package's
# architecture (tools/debian-buildflags.sh), installed under /usr with the
# programs in /usr/games, and packed by CPack, which asks dpkg-shlibdeps for
# the package's dependencies.
# For ARCH the package is made in the cross build of tools/cross.sh, which
# compiles with the same flags: the programs its tests check under the
# emulator are the ones packed, and a tree already built is not built again.
# --handheld ARCH packs the game of that same cross build, with the
# libraries a handheld's firmware does not give, its fonts and a launcher,
# into one archive (tools/handheld-bundle.sh).
# --build DIR does the same for this machine: DIR is a tree that
# tools/test.sh built and tested with Debian's flags (build/test), so the
# package holds the programs the tests ran, compiled once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
arch=
built=
server=
handheld=
usage() { echo "usage: tools/package.sh [--arch arm64|armhf | --build DIR] [--server] | --handheld arm64|armhf" >&2; exit 2; }
while [ $# -gt 0 ]; do
    case "$1" in
        --server) server=yes ;;
        --handheld=*) handheld=${1#--handheld=} ;;
        --handheld) handheld=${2:-}; shift ;;
        --arch=*) arch=${1#--arch=} ;;
        --arch) arch=${2:-}; shift ;;
        --build=*) built=${1#--build=} ;;
        --build) built=${2:-}; shift ;;
        *) usage ;;
    esac
    shift
done
[ -z "$arch" ] || [ -z "$built" ] || usage
if [ -n "$handheld" ]; then
    [ -z "$arch$built$server" ] || usage
    case "$handheld" in
        arm64 | armhf) ;;
        *) echo "package: --handheld takes arm64 or armhf, not \"$handheld\"" >&2; exit 2 ;;
    esac
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    # The cross build as it is (built first if it is not there yet).
    if ! dir=$("$top/tools/cross.sh" "$handheld" 2>"$log"); then
        cat "$log" >&2
        exit 1
    fi
    exec "$top/tools/handheld-bundle.sh" "$dir" "$handheld"
fi
if [ -n "$built" ]; then
    "$top/tools/setup-debian.sh" --package
    dir=$(cd "$built" 2>/dev/null && pwd) || { echo "package: no folder \"$built\"" >&2; exit 2; }
    # Only a tree compiled with exactly Debian's flags is packed as it is.
    mapfile -t flags < <("$top/tools/debian-buildflags.sh")
    for flag in "${flags[@]}"; do
        name=${flag%%=*}
        name=${name#-D}
        if [ "$(sed -n "s/^$name:[A-Z]*=//p" "$dir/CMakeCache.txt" 2>/dev/null)" != "${flag#*=}" ]; then
            echo "package: $built was not built with Debian's flags ($name); run tools/test.sh, or tools/package.sh alone" >&2
            exit 2
        fi
    done
    # Only where the files are installed changes: nothing is compiled again.
    cmake -S "$top" -B "$dir" -DCMAKE_INSTALL_PREFIX=/usr -DTENLANES_DEBIAN_LAYOUT=ON >/dev/null
    cmake --build "$dir" -j "$(nproc)" >/dev/null
elif [ -n "$arch" ]; then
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
    # The server's package holds the page, built here first.
    page=()
    if [ -n "$server" ]; then
        "$top/tools/web.sh" >/dev/null
        page=(-DTENLANES_WEB_PAGE="$top/build/web")
    fi
    cmake -S "$top" -B "$dir" "${flags[@]}" -DCMAKE_INSTALL_PREFIX=/usr \
        -DTENLANES_DEBIAN_LAYOUT=ON -DTENLANES_TESTS=OFF -DTENLANES_BENCH=OFF "${page[@]}" >/dev/null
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
