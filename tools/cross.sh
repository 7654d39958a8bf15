#!/usr/bin/env bash
# Builds both programs, and the tests, for an ARM machine with Debian's cross
# compiler and the ARCH libraries (multiarch), into build/cross-ARCH, and
# prints that folder. It compiles with Debian's flags for ARCH
# (tools/debian-buildflags.sh), so that the programs the tests check are the
# ones tools/package.sh --arch ARCH packs from the same folder. The tests run
# there under qemu-user, without binfmt:
#   tools/cross.sh arm64 && ctest --test-dir build/cross-arm64
#   tools/cross.sh arm64|armhf|armel [CMAKE_OPTION...]
# For armel (ARMv5TE without a floating-point unit, the handhelds' processor
# class) it builds tenlanes-sim alone (TENLANES_SIM_ONLY), whose only tests
# are the golden runs and the same games as a native simulator's
# (-DTENLANES_NATIVE_SIM=...).
# As root it installs what is missing (tools/setup-debian.sh --cross ARCH).
# The build takes every processor; JOBS=N in the environment takes N.
set -euo pipefail
arch=${1:-}
only=()
targets=()
case "$arch" in
    arm64 | armhf) shift ;;
    armel) shift; only=(-DTENLANES_SIM_ONLY=ON); targets=(--target tenlanes-sim) ;;
    *) echo "usage: tools/cross.sh arm64|armhf|armel [CMAKE_OPTION...]" >&2; exit 2 ;;
esac
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup-debian.sh" --cross "$arch"
dir="$top/build/cross-$arch"

mapfile -t flags < <("$top/tools/debian-buildflags.sh" "$arch")
# No benchmarks: Google Benchmark is not installed for ARCH, and times taken
# under an emulator say little.
cmake -S "$top" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/$arch.cmake" \
    "${flags[@]}" -DTENLANES_BENCH=OFF -DTENLANES_SERVER=OFF "${only[@]}" "$@" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" "${targets[@]}" >&2
echo "$dir"
