#!/usr/bin/env bash
# Builds the Debian package of Ten Lanes and prints its path:
#   tools/package.sh      ->  build/package/tenlanes_<version>-1_<arch>.deb
#   tools/package.sh --arch arm64|armhf
#                         ->  build/package-ARCH/tenlanes_<version>-1_ARCH.deb,
#                             cross-compiled (see tools/cross.sh)
# The programs are compiled with Debian's own flags (dpkg-buildflags: -O2,
# stack protector, fortified functions, read-only relocations), installed
# under /usr with the programs in /usr/games, and packed by CPack, which asks
# dpkg-shlibdeps for the package's dependencies.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
arch=
case "${1:-}" in
    "") ;;
    --arch=*) arch=${1#--arch=} ;;
    --arch) arch=${2:-} ;;
    *) echo "usage: tools/package.sh [--arch arm64|armhf]" >&2; exit 2 ;;
esac
cross=()
if [ -n "$arch" ]; then
    case "$arch" in
        arm64 | armhf) ;;
        *) echo "package: --arch takes arm64 or armhf, not \"$arch\"" >&2; exit 2 ;;
    esac
    "$top/tools/setup-debian.sh" --cross "$arch"
    dir="$top/build/package-$arch"
    # Debian's flags for that architecture; dpkg-shlibdeps reads the
    # libraries of the package's architecture, which the toolchain file sets.
    export DEB_HOST_ARCH=$arch
    cross=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/$arch.cmake")
else
    "$top/tools/setup-debian.sh" --package
    dir="$top/build/package"
fi

# dpkg-buildflags maps the source folder to "." in the debugging data, as a
# Debian build does; it reads the folder it runs in. All of Debian's
# hardening, bindnow included.
cd "$top"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# CMAKE_BUILD_TYPE=None adds no flags of its own to Debian's.
cmake -S "$top" -B "$dir" "${cross[@]}" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DTENLANES_DEBIAN_LAYOUT=ON -DTENLANES_TESTS=OFF -DTENLANES_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$dir" -j "$(nproc)" >/dev/null
rm -f "$dir"/*.deb
if ! (cd "$dir" && cpack -G DEB) >"$dir/cpack.log" 2>&1; then
    cat "$dir/cpack.log" >&2
    exit 1
fi
ls "$dir"/*.deb
