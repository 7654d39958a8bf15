#!/usr/bin/env bash
# Builds the two fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz, and runs them side by side for
# SECONDS seconds each:
#   fuzz_play        the game played from key events, invariants after every tick
#   fuzz_key_script  the key-script parser and the message escapes
# The seeds are the tests' key scripts and recordings (tests/key_scripts,
# tests/recordings); what the fuzzers
# find new is kept in build/fuzz/corpus, an input that fails in
# build/fuzz/findings. Any finding fails the run.
#   tools/fuzz.sh SECONDS
set -euo pipefail
seconds=${1:-}
if ! [[ $seconds =~ ^[1-9][0-9]{0,5}$ ]]; then
    echo "usage: tools/fuzz.sh SECONDS   (1 to 999999)" >&2
    exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup-debian.sh" --tests
dir=$top/build/fuzz

cmake -S "$top" -B "$dir" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTENLANES_FUZZ=ON -DTENLANES_WERROR=ON -DTENLANES_TESTS=OFF -DTENLANES_BENCH=OFF \
    -DTENLANES_GAMEPAD=OFF -DTENLANES_SERVER=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target fuzz_play fuzz_key_script

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
declare -A maxLength=([play]=2048 [key_script]=10000)
pids=()
for target in play key_script; do
    mkdir -p "$dir/corpus/$target" "$dir/findings"
    "$dir/tests/fuzz/fuzz_$target" "$dir/corpus/$target" "$top/tests/key_scripts" "$top/tests/recordings" \
        -max_total_time="$seconds" -max_len="${maxLength[$target]}" -timeout=60 \
        -artifact_prefix="$dir/findings/$target-" -print_final_stats=1 \
        >"$dir/$target.log" 2>&1 &
    pids+=($!)
done

failed=0
i=0
for target in play key_script; do
    status=0
    wait "${pids[$i]}" || status=$?
    i=$((i + 1))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/$target.log")
    if [ "$status" -eq 0 ]; then
        echo "fuzz_$target: ${runs:-?} inputs in ${seconds}s, no finding"
    else
        failed=1
        echo "fuzz_$target: FINDING (status $status) after ${runs:-?} inputs; from $dir/$target.log:" >&2
        grep -E '^(==[0-9]+==ERROR|SUMMARY|invariant broken|key script fuzzer|.*runtime error|artifact_prefix|Test unit written)' \
            "$dir/$target.log" | head -20 >&2 || tail -30 "$dir/$target.log" >&2
    fi
done
exit "$failed"
