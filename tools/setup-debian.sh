#!/usr/bin/env bash
# Makes sure the Debian packages that Ten Lanes builds with are installed.
# As root it installs what is missing with apt-get; otherwise it names what
# is missing and stops.
#   tools/setup-debian.sh          what building and playing needs
#   tools/setup-debian.sh --tests  also what the tests and benchmarks need
set -euo pipefail

packages=(g++ cmake make libncurses-dev libsdl2-dev)
if [ "${1:-}" = "--tests" ]; then
    # clang and its runtime libraries for the fuzz targets (libFuzzer).
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev tmux clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Ten Lanes needs these Debian packages: ${missing[*]}" >&2
    echo "Install them (sudo apt-get install ${missing[*]}) or run this again as root." >&2
    exit 1
fi
echo "Installing ${missing[*]} ..."
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
