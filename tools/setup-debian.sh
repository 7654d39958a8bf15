#!/usr/bin/env bash
# Makes sure the Debian packages that Ten Lanes builds with are installed.
# As root it installs what is missing with apt-get; otherwise it names what
# is missing and stops.
#   tools/setup-debian.sh          what building and playing needs
#   tools/setup-debian.sh --package  also what building the .deb needs
#   tools/setup-debian.sh --tests    also what the tests, the benchmarks and
#                                    the package's checks need, the page's
#                                    build and its browser tests included
#   tools/setup-debian.sh --web      also what building the page needs
#   tools/setup-debian.sh --cross ARCH  also Debian's cross compilers for ARCH
#                                    (arm64 or armhf), the ARCH libraries the
#                                    game and its tests link, and qemu-user
#                                    to run them; adds ARCH to dpkg's
#                                    architectures. For armel, which builds
#                                    only tenlanes-sim (tools/cross.sh), the
#                                    compiler and qemu-user alone.
# The options may be combined, --cross more than once (--tests --cross arm64
# --cross armel).
set -euo pipefail

# The window: SDL2_ttf draws the font fontconfig finds (DejaVu Sans Mono),
# libpng writes its screenshots, Xlib asks whether a window manager does
# full screen; xfonts-base's misc-fixed bitmap fonts draw cells too small
# for it (a 320 x 240 handheld's).
packages=(g++ cmake make libncurses-dev libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libpng-dev libx11-dev fonts-dejavu-core
          xfonts-base)
# tenlanes --submit: libcurl (HTTPS, proxies, certificates) sends a game;
# nlohmann's JSON (headers only) reads the server's answer; OpenSSL's
# HMAC-SHA-256 derives each server's token from the player's secret.
packages+=(libcurl4-openssl-dev nlohmann-json3-dev libssl-dev)
# tenlanes-server (TENLANES_SERVER): Boost.Beast and Asio, SQLite, libpqxx
# (found with pkg-config), OpenSSL's random bytes and Nettle's SHA-256 (the
# replay program links Nettle alone), ICU to compare players' names as people
# read them, and prometheus-cpp's core, whose text serializer writes /metrics.
packages+=(libboost-dev libsqlite3-dev libpqxx-dev libssl-dev nettle-dev pkg-config libicu-dev prometheus-cpp-dev)
# The server's tests: a PostgreSQL of their own (initdb, pg_ctl; and
# pg_createcluster for the installed package's), curl as the client, wrk and
# valgrind (callgrind's instruction counts) for its benchmarks, sudo, which
# the README's PostgreSQL recipe runs, and systemd-analyze, which checks the
# installed unit, and Debian's nginx, the proxy the proxy test puts in front
# of the server (with openssl, which makes its certificate); sqlite3 and nginx
# for the tables' figures too (the tables filled, the same bytes served by a
# static file server).
server_tests=(postgresql-15 curl wrk valgrind sudo systemd nginx openssl sqlite3)
# dpkg-shlibdeps (dpkg-dev) works out the package's dependencies; CPack finds
# the programs for it with file.
package=(dpkg-dev file)
# Xvfb, xdotool and Xlib for the window's tests on a real X server; the
# desktop entry's and the metainfo's validators.
window_tests=(xvfb xauth xdotool libx11-dev desktop-file-utils appstream)
# The handheld's guests (tests/handheld): QEMU for x86_64 and aarch64,
# Python for the test that drives them, busybox for their shell, and the
# firmware's Mesa (EGL, GLES, GBM, the DRI drivers) for the x86_64 one; the
# aarch64 one's come with --cross arm64. Their kernels are fetched at test
# time with apt-get download.
handheld_tests=(qemu-system-x86 qemu-system-arm python3 busybox-static)
handheld_firmware=(libegl1 libegl-mesa0 libgles2 libgl1 libgbm1 libgl1-mesa-dri)
# The page: Debian's emscripten (with Node); its tests drive Debian's
# chromium from Node with puppeteer-core, installed by npm from the lock file.
web=(emscripten nodejs)
browser=(chromium)
# The architectures whose libraries are installed beside the machine's own.
multiarch=()
option_text=
while [ $# -gt 0 ]; do
    case "$1" in
        --package) packages+=("${package[@]}"); option_text+=" $1" ;;
        # clang and its runtime libraries for the fuzz targets (libFuzzer);
        # util-linux and mount (unshare, setpriv, mount) for the terminal
        # tests' read-only and full file systems and unprivileged runs, and
        # with iproute2 (ip) for the installed server's private loopback;
        # asciinema plays the simulator's casts back in the tests; Ninja
        # builds tools/test.sh's trees.
        --tests) packages+=(libgtest-dev libgmock-dev libbenchmark-dev tmux asciinema clang-14 libclang-rt-14-dev ninja-build
                            util-linux mount iproute2
                            "${package[@]}" lintian groff man-db "${web[@]}" "${browser[@]}"
                            "${window_tests[@]}" "${server_tests[@]}" "${handheld_tests[@]}" "${handheld_firmware[@]}")
                 option_text+=" $1" ;;
        --web) packages+=("${web[@]}"); option_text+=" $1" ;;
        --cross)
            case "${2:-}" in
                arm64 | armhf)
                    # Multiarch: the ARCH libraries sit beside the machine's
                    # own, and their headers are shared with them.
                    multiarch+=("$2")
                    packages+=("crossbuild-essential-$2" qemu-user "${package[@]}")
                    for library in libncurses-dev libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libpng-dev libx11-dev \
                                   libgtest-dev libgmock-dev libcurl4-openssl-dev libssl-dev; do
                        packages+=("$library:$2")
                    done
                    # The aarch64 handheld guest's firmware (tests/handheld).
                    if [ "$2" = arm64 ]; then
                        for library in "${handheld_firmware[@]}"; do packages+=("$library:$2"); done
                    fi ;;
                # The simulator needs nothing but the C++ library, which the
                # cross compiler brings.
                armel) packages+=(crossbuild-essential-armel qemu-user) ;;
                *) echo "setup-debian: --cross takes arm64, armhf or armel, not \"${2:-}\"" >&2; exit 2 ;;
            esac
            option_text+=" $1 $2"
            shift ;;
        *) echo "setup-debian: unknown option \"$1\"" >&2; exit 2 ;;
    esac
    shift
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
# npm comes with some builds of Node, and as a package of its own with Debian's.
if [[ " ${packages[*]} " == *" nodejs "* ]] && ! command -v npm >/dev/null; then
    missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    # Only the package step as root: a build run as root would leave a
    # build/ folder that the next run as yourself cannot write.
    echo "Ten Lanes needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo $(printf '%q' "$0")$option_text" >&2
    if [ ${#multiarch[@]} -gt 0 ]; then
        echo "(or$(printf ' sudo dpkg --add-architecture %s &&' "${multiarch[@]}") sudo apt-get update &&" \
             "sudo apt-get install ${missing[*]}), then run the same command again as yourself." >&2
    else
        echo "(or sudo apt-get install ${missing[*]}), then run the same command again as yourself." >&2
    fi
    exit 1
fi
echo "Installing ${missing[*]} ..."
export DEBIAN_FRONTEND=noninteractive
for arch in "${multiarch[@]}"; do
    dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
done
# Other installs may run at the same time: wait for dpkg's lock rather than fail.
apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
