#!/usr/bin/env bash
# tenlanes-sim --asciicast: the cast of a recorded game, played by asciinema
# in an 80 x 25 terminal (tmux), leaves the game's last picture on the screen,
# and its clock is the game's: every tick of a game at speed S adds S ms.
#   tests/sim/asciicast.sh TENLANES_SIM RECORDING
set -u
sim=$1
recording=$2
work=$(mktemp -d)
socket="tenlanes-asciicast-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$sim" --keys "$recording" --asciicast >"$work/game.cast" || fail "tenlanes-sim --asciicast ended with status $?"
"$sim" --keys "$recording" --frames >"$work/frames" || fail "tenlanes-sim --frames ended with status $?"
# The last frame's 25 rows of characters (a frame is a header and 50 rows).
tail -n 50 "$work/frames" | head -n 25 | sed 's/ *$//' >"$work/last"

# The header and every event are JSON as asciicast version 2 has them, with
# times that never go back.
python3 - "$work/game.cast" <<'PY' || fail "the cast is not a well-formed asciicast"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
header = json.loads(lines[0])
assert header["version"] == 2 and header["width"] == 80 and header["height"] == 25, header
last = 0.0
for line in lines[1:]:
    time, kind, data = json.loads(line)
    assert kind == "o" and isinstance(data, str) and time >= last, line
    last = time
assert last > 0, "the game took no time"
PY

# Played in a terminal of the game's size, the cast shows the last picture.
tmux -L "$socket" -f /dev/null new-session -d -s cast -x 80 -y 25 \
    "asciinema cat '$work/game.cast'; tmux -L '$socket' wait-for -S played; exec cat"
tmux -L "$socket" wait-for played
tmux -L "$socket" capture-pane -p -t cast | sed 's/ *$//' >"$work/shown"
diff "$work/last" "$work/shown" >"$work/diff" || fail "asciinema shows another picture than the game's last:
$(cat "$work/diff")"

# The game's clock: ten ticks at the starting speed, 70 ms a tick, end at
# 0.7 seconds.
printf 'seed 3\n' >"$work/no-keys"
"$sim" --keys "$work/no-keys" --ticks 10 --asciicast | tail -n 1 | grep -q '^\[0\.700, ' ||
    fail "ten ticks at 70 ms a tick did not end at 0.7 seconds"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "the cast shows the game's last picture"
