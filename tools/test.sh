#!/usr/bin/env bash
# Builds Ten Lanes and runs every test, warnings as errors throughout, in
# this order:
#   1. the page (tools/web.sh), and puppeteer-core for its tests;
#   2. the normal build, compiled with Debian's flags, and its tests, the
#      page's in headless Chromium among them;
#   3. a build with AddressSanitizer and UndefinedBehaviorSanitizer, where
#      any report fails the run, and the same tests but the page's;
#   4. an arm64 build (tools/cross.sh), whose tests run under qemu-user, all
#      but the terminal's and the window's, and which plays the seeded games,
#      the key scripts and the regression recordings against the normal
#      build's simulator: the same bytes or a failure. From it comes the
#      arm64 Debian package, whose architecture, dependencies and lintian
#      are checked, and whose simulator plays the normal build's game
#      (tools/package-test.sh --arch arm64), and its handheld bundle, played
#      on a handheld's console in an aarch64 QEMU guest beside an x86_64 one
#      with the normal build's (tests/handheld/); beside the tests that wait of
#      the build before, the simulator alone for armel (ARMv5TE without a
#      floating-point unit, the handhelds' processor class: every float of
#      the game in soft float), which plays the golden runs, and the same
#      games against the normal build's, under qemu-arm (some 20 s on two
#      processors);
#   5. each fuzz target for a minute (tools/fuzz.sh), any finding a failure,
#      beside the checks of the install, the manual pages and the Debian
#      packages (tools/package-test.sh), which hold the normal build's
#      programs, and the README's "Running a server" commands run as they
#      are written (tests/package/running_a_server.sh: the server's own
#      Release tree, build/server).
# The processors are kept busy: in each build the tests that keep one busy
# run first, one a processor; those that mostly wait (label "waits": a real
# program in tmux, under Xvfb or in Chromium, or a real server) then run
# many at a time while the next build compiles, and what they found is shown
# once it has.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup-debian.sh" --tests --cross arm64 --cross armel
jobs=$(nproc)
# Every build tree made from here on (tools/web.sh, tools/cross.sh and
# tools/fuzz.sh too) is a Ninja one; a tree made before keeps its generator.
export CMAKE_GENERATOR=Ninja

build() {
    local dir=$1
    shift
    cmake -S "$top" -B "$dir" -DTENLANES_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# The tests of a build that keep a processor busy.
busy_tests() { ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600 -LE waits; }

# start_waiting_tests DIR: the tests that mostly wait, in the background,
# four to a processor; waiting_tests_passed shows what they found and fails
# if a test did.
waiting=
start_waiting_tests() {
    waiting=$1
    # A session of their own, so that a failure of the build beside them
    # ends them too.
    setsid ctest --test-dir "$waiting" --output-on-failure -j $((4 * jobs)) --timeout 600 -L waits \
        >"$waiting/waiting-tests.log" 2>&1 &
    waiting_pid=$!
}
waiting_tests_passed() {
    local status=0
    wait "$waiting_pid" || status=$?
    echo "== the tests that wait, in $waiting =="
    cat "$waiting/waiting-tests.log"
    waiting=
    return "$status"
}
fuzz_log=$(mktemp)
cleanup() {
    [ -z "$waiting" ] || kill -- -"$waiting_pid" 2>/dev/null || true
    rm -f "$fuzz_log"
}
trap cleanup EXIT

echo "== the page, and puppeteer-core for its browser tests =="
"$top/tools/web.sh"
(cd "$top/tests/web" && npm ci --no-audit --no-fund)

echo "== normal build, the browser tests included =="
# Compiled with Debian's flags, so that the package made at the end holds the
# programs these tests ran, without compiling them a second time.
mapfile -t debian_flags < <("$top/tools/debian-buildflags.sh")
build "$top/build/test" "${debian_flags[@]}" -DCMAKE_INSTALL_PREFIX=/usr/local -DTENLANES_DEBIAN_LAYOUT=OFF \
    -DTENLANES_WEB_PAGE="$top/build/web"
busy_tests "$top/build/test"
start_waiting_tests "$top/build/test"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build =="
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/tests/sanitizer/lsan.supp:print_suppressions=0"
build "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug -DTENLANES_SANITIZE=ON -DTENLANES_BENCH=OFF
waiting_tests_passed
busy_tests "$top/build/asan"
start_waiting_tests "$top/build/asan"

echo "== arm64 build, its tests under qemu-user, the same games as the normal build =="
native_sim="$top/build/test/src/sim/tenlanes-sim"
cross=$("$top/tools/cross.sh" arm64 -DTENLANES_WERROR=ON -DTENLANES_NATIVE_SIM="$native_sim")
echo "== armel (soft float): the simulator alone, the same games as the normal build =="
# While the tests that wait still run: its compiling and emulating fill the
# time they leave the processors.
soft=$("$top/tools/cross.sh" armel -DTENLANES_WERROR=ON -DTENLANES_NATIVE_SIM="$native_sim")
ctest --test-dir "$soft" --output-on-failure -j "$jobs" --timeout 900
waiting_tests_passed
# The handheld's guests (an aarch64 one with this build's bundle, an x86_64
# one with the normal build's) boot and play beside the rest of the stage.
start_waiting_tests "$cross"
ctest --test-dir "$cross" --output-on-failure -j "$jobs" --timeout 900 -LE waits

echo "== arm64 Debian package, from that build =="
"$top/tools/package-test.sh" --arch arm64 "$top/build/test"
waiting_tests_passed

echo "== fuzzing, a minute per target, beside the install and package checks =="
# The fuzzers are given a minute of the clock whatever else runs, and the
# package's checks wait mostly on dpkg and lintian: side by side they take
# the time of the longer.
"$top/tools/fuzz.sh" 60 >"$fuzz_log" 2>&1 &
fuzz_pid=$!

echo "== install, manual pages and Debian package =="
package_status=0
"$top/tools/package-test.sh" "$top/build/test" || package_status=$?
echo "== the README's commands for running a server, as written =="
"$top/tests/package/running_a_server.sh" || package_status=$?
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
echo "== what the fuzzers found =="
cat "$fuzz_log"
[ "$fuzz_status" -eq 0 ] || { echo "fuzzing failed (status $fuzz_status)" >&2; exit 1; }
[ "$package_status" -eq 0 ] || exit 1
