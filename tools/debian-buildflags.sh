#!/usr/bin/env bash
# Prints, one a line, the CMake options that compile with Debian's own flags
# (dpkg-buildflags: -O2, stack protector, fortified functions, read-only
# relocations bound at load, all of Debian's hardening) for ARCH, by
# default the machine's own:
#   tools/debian-buildflags.sh [arm64|armhf|armel]
# CMAKE_BUILD_TYPE=None adds no flags of CMake's to them. The debugging data
# names the source folder ".", as a Debian build's does.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${1:-}" ]; then
    export DEB_HOST_ARCH=$1
fi
# dpkg-buildflags maps the folder it runs in to ".".
cd "$top"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
echo "-DCMAKE_BUILD_TYPE=None"
echo "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
echo "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
