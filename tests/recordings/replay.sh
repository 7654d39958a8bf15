#!/usr/bin/env bash
# Replays a recording of real play through tenlanes-sim, which checks each of
# its check lines against the game: a change to the rules makes it stop at
# the first check that differs, with exit status 3. The recording must also
# play to its end line: a game that ends sooner or later has changed too.
#   replay.sh TENLANES_SIM RECORDING
set -u
sim=$1
recording=$2
fail() {
    echo "FAIL [$recording]: $1" >&2
    exit 1
}

checks=$(grep -c '^check ' "$recording")
[ "$checks" -gt 0 ] || fail "the recording has no check line"
end=$(sed -n 's/^end \([0-9]*\) .*/\1/p' "$recording")
[ -n "$end" ] || fail "the recording has no end line"

state=$("$sim" --keys "$recording" --ticks 2147483647 --state)
status=$?
[ "$status" = 0 ] || fail "tenlanes-sim ended with status $status (3: the game went out of step)"
reads=$(sed -n 's/^"reads":\([0-9]*\),$/\1/p' <<<"$state")
[ "$reads" = "$end" ] || fail "the replay ended after read ${reads:-?}, the recording after read $end"
echo "$checks checks agree; the replay ends after read $end, as the recording did"
