#!/usr/bin/env bash
# tenlanes-verify, the program every upload is replayed in, as the server
# runs it: a recording on standard input, one verdict line on standard
# output (and, after an accepted one, a line for each of the game's acts)
# and status 0, whatever the recording holds; an argument, one line and
# status 2. And a server whose replay program is not beside it says so
# as it starts, in one line, and serves nothing.
#   replay_program_test.sh TENLANES_VERIFY TENLANES_SERVER RECORDINGS
replay=$1
server=$2
recordings=$3
source "$(dirname "$0")/lib.sh"

echo "== a recording in, one verdict line (and the acts of an accepted game) out =="
walls=$recordings/walls.keys
printf 'seed 4\nfoo\n' >"$work/malformed.keys"
grep -v '^[0-9]' "$recordings/every-kind.keys" >"$work/out-of-step.keys"
head -c $((9 << 20)) /dev/zero | tr '\0' '#' >"$work/enormous.keys"
printf 'seed 4\nend 3 quit\n' >"$work/no-wave.keys"
# case | recording | the whole line (a pattern)
while IFS='|' read -r case file line; do
    code=0
    out=$("$replay" <"$file" 2>"$work/err") || code=$?
    # The verdict, then the acts of an accepted game and nothing else.
    [ "$code" = 0 ] && grep -qx -- "$line" <<<"$(head -n 1 <<<"$out")" && [ ! -s "$work/err" ] &&
        case "$line" in
            accepted*) [ "$(wc -l <<<"$out")" -gt 1 ] && ! tail -n +2 <<<"$out" | grep -qvx '[1-9][0-9]* [sbpPcw] [0-9a-f]\{16\}' ;;
            *) [ "$(wc -l <<<"$out")" = 1 ] ;;
        esac ||
        fail "$case" "status $code: $(head -c 500 <<<"$out") $(cat "$work/err")"
done <<EOF_CASES
accepted|$walls|accepted 3 77 5891 7f9458edcfd7f69186e2fe1ccb716dbfada35aac3b66cc75438768ad526c3546
malformed|$work/malformed.keys|refused line 2: bad line: .*"foo"
out of step|$work/out-of-step.keys|refused out of step at tick 1000: .*
too large|$work/enormous.keys|refused the recording is too large
quit before the first wave|$work/no-wave.keys|refused the game was quit before its first wave: it has no score
EOF_CASES
code=0
err=$("$replay" --verify <"$walls" 2>&1 >/dev/null) || code=$?
[ "$code" = 2 ] && [ "$(wc -l <<<"$err")" = 1 ] && grep -q "takes no arguments" <<<"$err" ||
    fail "an argument" "status $code: $err"

echo "== a server without its replay program =="
mkdir -p "$work/lonely/bin"
cp "$server" "$work/lonely/bin/"
private_folder "$work/lonely/data"
# A server that starts all the same is stopped, and fails the case.
code=0
err=$(timeout 60 "${user_prefix[@]}" "$work/lonely/bin/$(basename "$server")" --listen 127.0.0.1:0 --database "$work/lonely/data/games.sqlite" \
    2>&1 >"$work/lonely/out") || code=$?
[ "$code" = 1 ] && [ "$(wc -l <<<"$err")" = 1 ] &&
    grep -q "cannot run its replay program $work/lonely/libexec/tenlanes-server/tenlanes-verify" <<<"$err" ||
    fail "no replay program" "status $code: $err"
[ ! -s "$work/lonely/out" ] || fail "no replay program" "it said: $(cat "$work/lonely/out")"
finish
