#!/usr/bin/env bash
# Builds Ten Lanes and its page (tools/web.sh), and runs every test twice:
# in a normal build, with the page's tests in headless Chromium, and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, where any
# report fails the run. Warnings are errors in both. Between them an arm64
# build (tools/cross.sh) runs its tests under qemu-user, all but the
# terminal tests, and plays the seeded games, the key scripts and the
# regression recordings against the normal build's simulator: the same
# bytes or a failure; from that build comes the arm64 Debian package, whose
# architecture, dependencies and lintian are checked, and whose simulator
# plays the normal build's game (tools/package-test.sh --arch arm64). Last,
# each fuzz target runs for a minute (tools/fuzz.sh), and any finding fails
# the run too, while the install, the manual pages and the Debian package are
# checked beside them (tools/package-test.sh); the package holds the normal
# build's programs, which are compiled with Debian's flags for that.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup-debian.sh" --tests --cross arm64
jobs=$(nproc)

run_suite() {
    local dir=$1
    shift
    cmake -S "$top" -B "$dir" -DTENLANES_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

echo "== the page, and puppeteer-core for its browser tests =="
"$top/tools/web.sh"
(cd "$top/tests/web" && npm ci --no-audit --no-fund)

echo "== normal build, the browser tests included =="
# Compiled with Debian's flags, so that the package made at the end holds the
# programs these tests ran, without compiling them a second time.
mapfile -t debian_flags < <("$top/tools/debian-buildflags.sh")
run_suite "$top/build/test" "${debian_flags[@]}" -DCMAKE_INSTALL_PREFIX=/usr/local -DTENLANES_DEBIAN_LAYOUT=OFF \
    -DTENLANES_WEB_PAGE="$top/build/web"

echo "== arm64 build, its tests under qemu-user, the same games as the normal build =="
cross=$("$top/tools/cross.sh" arm64 -DTENLANES_WERROR=ON -DTENLANES_NATIVE_SIM="$top/build/test/src/sim/tenlanes-sim")
ctest --test-dir "$cross" --output-on-failure -j "$jobs" --timeout 900

echo "== arm64 Debian package, from that build =="
"$top/tools/package-test.sh" --arch arm64 "$top/build/test"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build =="
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/tests/sanitizer/lsan.supp:print_suppressions=0"
run_suite "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug -DTENLANES_SANITIZE=ON -DTENLANES_BENCH=OFF

echo "== fuzzing, a minute per target, beside the install and package checks =="
# The fuzzers are given a minute of the clock whatever else runs, and the
# package's checks wait mostly on dpkg and lintian: side by side they take
# the time of the longer.
fuzz_log=$(mktemp)
trap 'rm -f "$fuzz_log"' EXIT
"$top/tools/fuzz.sh" 60 >"$fuzz_log" 2>&1 &
fuzz_pid=$!

echo "== install, manual pages and Debian package =="
package_status=0
"$top/tools/package-test.sh" "$top/build/test" || package_status=$?
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
echo "== what the fuzzers found =="
cat "$fuzz_log"
[ "$fuzz_status" -eq 0 ] || { echo "fuzzing failed (status $fuzz_status)" >&2; exit 1; }
[ "$package_status" -eq 0 ] || exit 1
