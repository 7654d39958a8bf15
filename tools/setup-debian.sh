#!/usr/bin/env bash
# Makes sure the Debian packages that Ten Lanes builds with are installed.
# As root it installs what is missing with apt-get; otherwise it names what
# is missing and stops.
#   tools/setup-debian.sh          what building and playing needs
#   tools/setup-debian.sh --package  also what building the .deb needs
#   tools/setup-debian.sh --tests    also what the tests, the benchmarks and
#                                    the package's checks need
set -euo pipefail

# The window: SDL2_ttf draws the font fontconfig finds (DejaVu Sans Mono),
# libpng writes its screenshots.
packages=(g++ cmake make libncurses-dev libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libpng-dev fonts-dejavu-core)
# dpkg-shlibdeps (dpkg-dev) works out the package's dependencies; CPack finds
# the programs for it with file.
package=(dpkg-dev file)
case "${1:-}" in
    --package) packages+=("${package[@]}") ;;
    # clang and its runtime libraries for the fuzz targets (libFuzzer).
    # Xvfb, xdotool and Xlib for the window's tests on a real X server; the
    # desktop entry's and the metainfo's validators.
    --tests) packages+=(libgtest-dev libgmock-dev libbenchmark-dev tmux clang-14 libclang-rt-14-dev
                        "${package[@]}" lintian groff man-db xvfb xauth xdotool libx11-dev
                        desktop-file-utils appstream) ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    # Only the package step as root: a build run as root would leave a
    # build/ folder that the next run as yourself cannot write.
    echo "Ten Lanes needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo $(printf '%q' "$0")${1:+ $1}" >&2
    echo "(or sudo apt-get install ${missing[*]}), then run the same command again as yourself." >&2
    exit 1
fi
echo "Installing ${missing[*]} ..."
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
