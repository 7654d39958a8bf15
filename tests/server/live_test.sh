#!/usr/bin/env bash
# Games shared while they are played, on the real tenlanes-server with curl
# as player and spectators (curl -N reads a stream), on one store (sqlite
# or postgresql): a table of starts and of lines sent, each answered with
# its status; spectators who watch from the start, come late or come back
# (Last-Event-ID), with the player's reads and the end; an end stored and
# replayed by tenlanes-sim, or refused, and the same answer when it is sent
# again; the limits (games at once, starts and lines a minute, a game gone
# quiet); on SQLite also a spectator that stops reading, dropped while the
# player goes on, and a server killed in the middle of a game.
#   live_test.sh TENLANES_SERVER TENLANES_SIM RECORDINGS PAGE sqlite|postgresql
server=$1
sim=$2
recordings=$3
page=$4
backend=$5
source "$(dirname "$0")/lib.sh"

open_store "$backend"
mkdir "$work/site"
cp "$page"/* "$work/site/"
start_server main --database "$database" --site "$work/site" --uploads-per-minute 0 --live-posts-per-minute 0
base=${url[main]}
walls=$recordings/walls.keys
walls_lines=$(wc -l <"$walls")

echo "== starts: each answered with its status =="
# The table of starts the live games refuse is service_test.cpp's; here,
# what the connection refuses before they see it, and one they refuse.
printf 'seed 4\nfoo\n' >"$work/bad-line.keys"
{ echo "seed 4"; for _ in $(seq 4200); do printf '#%0249d\n' 0; done; } >"$work/huge-body.keys"
head -3 "$walls" >"$work/walls-start.keys"
# case | status | reason (a part of it) | name | token | first lines
while IFS='|' read -r case expected reason name token file; do
    live_post "$base" "api/live?name=$name" "$token" "$work/$file"
    expect_error "$case" "$expected" "$reason"
done <<EOF_CASES
a bad line|422|line 2: bad line: expected READ CODE|ann|$token_a|bad-line.keys
more than 1 MiB|413|at most 1 MiB|ann|$token_a|huge-body.keys
no token|400|no player token|ann||walls-start.keys
EOF_CASES
[ "$(curl -sS "${base}api/live")" = "[]" ] || fail "refused starts" "a game was started"

live_post "$base" "api/live?name=ann" "$token_a" "$work/walls-start.keys"
[ "$status" = 201 ] || fail "start" "$status $body"
game=$(json_field "$body" game)
[[ $game =~ ^[0-9a-f]{16}$ ]] || fail "start" "id $game"
[ "$body" = "{\"game\":\"$game\",\"url\":\"/live/$game\",\"confirmed\":3}" ] || fail "start" "$body"
watch "$base" "$game" early
get "$base" api/live
[[ $body =~ ^\[\{\"game\":\"$game\",\"name\":\"ann\",\"seed\":77,\"lines\":3,\"reads\":0,\"started\":\"[0-9T:-]+Z\",\"url\":\"/live/$game\"\}\]$ ]] ||
    fail "list" "$body"

echo "== lines sent: each answered with its status =="
# The whole table of lines sent and refused is service_test.cpp's; here the
# lines that feed the spectators below, and a few refusals.
sed -n 4,50p "$walls" >"$work/lines-4-50"
sed -n 40,80p "$walls" >"$work/lines-40-80"
sed -n 4,10p "$walls" >"$work/lines-4-10"
printf 'check 1000 0000000000000000\n' >"$work/check-back"
: >"$work/nothing"
other=ffffffffffffffff
# case | status | game | from (and reads) | token | lines | confirmed after
while IFS='|' read -r case expected id query token file confirmed; do
    live_post "$base" "api/live/$id?$query" "$token" "$work/$file"
    if [ "$expected" = 200 ]; then
        [ "$status" = 200 ] && [ "$body" = "{\"confirmed\":$confirmed}" ] || fail "$case" "$status $body"
    elif [ "$expected" = 409 ]; then
        [ "$status" = 409 ] && [[ $body == *",\"confirmed\":$confirmed}" ]] || fail "$case" "$status $body"
    else
        expect_error "$case" "$expected" ""
    fi
    get "$base" api/live
    [ "$(json_field "$body" lines)" = "$confirmed" ] || fail "$case" "the list says $(json_field "$body" lines) lines"
done <<EOF_CASES
a gap before the lines|409|$game|from=5|$token_a|lines-4-50|3
another player's token|403|$game|from=4|$token_b|lines-4-50|3
the next lines|200|$game|from=4&reads=90|$token_a|lines-4-50|50
some held already, the rest new|200|$game|from=40&reads=300|$token_a|lines-40-80|80
all held already|200|$game|from=4&reads=10|$token_a|lines-4-10|80
the reads alone|200|$game|from=81&reads=1500|$token_a|nothing|80
reads that go back, ignored|200|$game|from=81&reads=1400|$token_a|nothing|80
a wave that is none|400|$game|from=81&wave=0|$token_a|nothing|80
a wave past any game's|400|$game|from=81&wave=1000001|$token_a|nothing|80
the wave the player says|200|$game|from=81&wave=2&status=paused|$token_a|nothing|80
a check line going back|422|$game|from=81|$token_a|check-back|80
EOF_CASES
live_post "$base" "api/live/$game?from=81" "$token_a" "$work/check-back"
[[ $body == *'line 81: bad line: check ticks must increase'* ]] || fail "reader's reason" "$body"
get "$base" api/live
[ "$(json_field "$body" reads)" = 1500 ] || fail "reads" "the list says $(json_field "$body" reads)"
[ "$(json_field "$body" waves)" = 2 ] || fail "waves" "the list says $(json_field "$body" waves)"

echo "== spectators: late, back again, the reads =="
watch "$base" "$game" late
watch "$base" "$game" back 50
wait_for_event early 'data: 1500' || fail "early spectator" "no reads 1500: $(tail -5 "$work/early.sse")"
wait_for_event late '^id: 80$' || fail "late spectator" "not the lines so far"
wait_for_event back '^id: 80$' || fail "spectator back" "not the lines after 50"
[ "$(sse_lines late)" = "$(sed -n 1,80p "$walls")" ] || fail "late spectator" "other lines"
[ "$(sse_lines back)" = "$(sed -n 51,80p "$walls")" ] || fail "spectator back" "other lines"
[ "$(grep -m1 '^id: ' "$work/back.sse")" = "id: 51" ] || fail "spectator back" "begins at $(grep -m1 '^id: ' "$work/back.sse")"
# The reads come with the lines they were sent with, never before them.
# (The lines each reads figure was sent with: 90 with 50, 300 and 1500 with
# 80; figures sent close together may come as the last of them.)
awk '/^id: /{n=$2} /^event: reads/{r=1; next} r&&/^data: /{print n, $2; r=0}' "$work/early.sse" >"$work/early.reads"
awk '{need = $2 == 90 ? 50 : 80; if ($1 < need || ($2 != 90 && $2 != 300 && $2 != 1500)) bad = 1}
     END {exit bad || $2 != 1500}' "$work/early.reads" || fail "reads" "$(cat "$work/early.reads")"
curl -sS -o "$work/live-page" "${base}live/$game"
cmp -s "$work/live-page" "$page/index.html" || fail "/live/ID" "not the page's index.html"
get "$base" "live/$other"
expect_error "/live/ID of no game" 404 ""
get "$base" "api/live/$other"
expect_error "the stream of no game" 404 ""
status=$(curl -sS -o /dev/null -w '%{http_code}' -H 'Last-Event-ID: x' "${base}api/live/$game")
[ "$status" = 400 ] || fail "a bad Last-Event-ID" "status $status"

echo "== the end: stored, replayed, the same answer again =="
sed -n "81,${walls_lines}p" "$walls" >"$work/walls-rest"
live_post "$base" "api/live/$game?from=81&reads=6224" "$token_a" "$work/walls-rest"
ended=$body
[ "$status" = 200 ] && [[ $body == "{\"confirmed\":$walls_lines,\"ended\":true,\"game\":{\"game\":"*',"place":1,"url":"/games/'*'"}}' ]] ||
    fail "end" "$status $body"
stored=$(sed 's/.*"game":{"game":\([0-9]*\),.*/\1/' <<<"$body")
for spectator in early late back; do
    wait_for_exit "$spectator" || fail "$spectator" "the stream did not close"
    [ "$(tail -3 "$work/$spectator.sse")" = "$(printf 'event: end\ndata: {"game":%s,"url":"/games/%s"}\n' "$stored" "$stored")" ] ||
        fail "$spectator" "no end: $(tail -3 "$work/$spectator.sse")"
done
[ "$(sse_lines early)" = "$(cat "$walls")" ] || fail "early spectator" "other lines than the recording's"
live_post "$base" "api/live/$game?from=81" "$token_a" "$work/walls-rest"
[ "$status" = 200 ] && [ "$body" = "$ended" ] || fail "end again" "$status $body"
live_post "$base" "api/live/$game?from=$((walls_lines + 1))" "$token_a" "$work/nothing"
[ "$status" = 200 ] && [ "$body" = "$ended" ] || fail "after the end" "$status $body"
get "$base" api/live
[ "$body" = "[]" ] || fail "list after the end" "$body"
curl -sS -o "$work/stored.keys" "${base}api/games/$stored/recording"
kept_form "$walls" | cmp -s - "$work/stored.keys" || fail "stored" "not what is kept of the recording sent"
"$sim" --keys "$work/stored.keys" --ticks 2147483647 --frames >"$work/frames" || fail "replay" "tenlanes-sim refused it"
expected=$(grep -o 'You Lost! You Lasted *[0-9]*' "$work/frames" | tail -1 | grep -o '[0-9]*$')
get "$base" "api/games/$stored"
[ "$(json_field "$body" waves)" = "$expected" ] || fail "replay" "the table shows $body, tenlanes-sim $expected waves"
# What the replay saw is kept with it, from the child's replay: its last
# wave is the one lost.
get "$base" "api/games/$stored/story"
[ "$status" = 200 ] && [[ $body == *"\"last\":$expected,"*"\"ended\":\"lost\"}]}}" ]] || fail "story" "$status $body"
# An ended game still answers: all its lines, then the end.
curl -sS -N -m 60 -o "$work/after.sse" "${base}api/live/$game" || fail "after the end" "no stream"
[ "$(sse_lines after)" = "$(cat "$walls")" ] && grep -q '^event: end$' "$work/after.sse" || fail "after the end" "$(tail -3 "$work/after.sse")"
# The name is ann's now, through the stored game.
live_post "$base" "api/live?name=ann" "$token_b" "$work/walls-start.keys"
expect_error "name of another player" 403 "belongs to another player"

echo "== an end refused, with the simulator's reason, the same again =="
grep -v '^[0-9]' "$recordings/every-kind.keys" >"$work/out-of-step.keys"
head -3 "$work/out-of-step.keys" >"$work/oos-start"
tail -n +4 "$work/out-of-step.keys" >"$work/oos-rest"
live_post "$base" "api/live?name=bob" "$token_b" "$work/oos-start"
refused_game=$(json_field "$body" game)
watch "$base" "$refused_game" refused
live_post "$base" "api/live/$refused_game?from=4" "$token_b" "$work/oos-rest"
refusal=$body
[ "$status" = 200 ] && [[ $body =~ ^\{\"confirmed\":[0-9]+,\"ended\":true,\"refused\":\"out\ of\ step\ at\ tick ]] ||
    fail "refused end" "$status $body"
live_post "$base" "api/live/$refused_game?from=4" "$token_b" "$work/oos-rest"
[ "$body" = "$refusal" ] || fail "refused end again" "$body"
wait_for_exit refused || fail "refused spectator" "the stream did not close"
grep -q '^data: {"refused":"out of step at tick' "$work/refused.sse" || fail "refused spectator" "$(tail -2 "$work/refused.sse")"
[ "$(games_in_table "$base")" = 1 ] || fail "refused end" "a game was stored"

if [ "$backend" = sqlite ]; then
    echo "== a spectator that stops reading is dropped; the player goes on =="
    { echo "seed 5"; } >"$work/pad-start"
    for _ in $(seq 4000); do printf '#%0249d\n' 0; done >"$work/pad"
    live_post "$base" "api/live?name=pad" "$token_a" "$work/pad-start"
    pad=$(json_field "$body" game)
    watch "$base" "$pad" reader
    port=${base##*:}
    port=${port%/}
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET /api/live/%s HTTP/1.1\r\nHost: x\r\n\r\n' "$pad" >&3
    wait_for_line "$work/reader.sse" '^id: 1$' || fail "reader" "no stream"
    # Nine posts of 4,000 lines: the spectator's kernel buffers hold less
    # than a megabyte, and the game more than eight.
    posted=1
    for i in $(seq 9); do
        live_post "$base" "api/live/$pad?from=$((posted + 1))" "$token_a" "$work/pad"
        if [ "$i" -lt 9 ]; then
            [ "$status" = 200 ] || fail "pad $i" "$status $body"
            posted=$((posted + 4000))
        else
            expect_error "a game of more than 8 MiB" 413 "at most 8 MiB"
        fi
    done
    wait_for_event reader "^id: $posted\$" || fail "reader" "not every line: $(grep '^id: ' "$work/reader.sse" | tail -1)"
    # The slow one's connection was closed before its lines were all sent.
    timeout 60 cat <&3 >"$work/slow.sse" || fail "slow spectator" "its connection is still open"
    exec 3<&-
    grep -q "^id: $posted" "$work/slow.sse" && fail "slow spectator" "it was sent every line"
    grep -q '^id: 1$' "$work/slow.sse" || fail "slow spectator" "it was sent nothing"

    echo "== a server killed in the middle of a game: the player goes on from what it confirmed =="
    live_post "$base" "api/live?name=kim" "$token_a" "$work/walls-start.keys"
    again=$(json_field "$body" game)
    live_post "$base" "api/live/$again?from=4&reads=90" "$token_a" "$work/lines-4-50"
    [ "$body" = '{"confirmed":50}' ] || fail "before the kill" "$body"
    kill -KILL "${pids[0]}"
    wait "${pids[0]}" 2>/dev/null
    start_server after --database "$database" --uploads-per-minute 0
    base=${url[after]}
    live_post "$base" "api/live/$again?from=60" "$token_a" "$work/lines-4-50"
    [ "$status" = 409 ] && [[ $body == *'"confirmed":50}' ]] || fail "after the kill" "$status $body"
    watch "$base" "$again" resumed 45
    sed -n "51,${walls_lines}p" "$walls" >"$work/walls-51"
    live_post "$base" "api/live/$again?from=51" "$token_a" "$work/walls-51"
    [[ $body == "{\"confirmed\":$walls_lines,\"ended\":true,\"game\":{\"game\":$stored,"* ]] ||
        fail "end after the kill" "$status $body"
    wait_for_exit resumed || fail "resumed spectator" "the stream did not close"
    [ "$(sse_lines resumed)" = "$(sed -n "46,${walls_lines}p" "$walls")" ] || fail "resumed spectator" "other lines"
fi

echo "== limits: games at once, starts and lines a minute, a game gone quiet =="
start_server limits --database "$work/limits/games.sqlite" --live-games 1 --uploads-per-minute 3 \
    --live-posts-per-minute 4 --abandon-after 2
lim=${url[limits]}
live_post "$lim" "api/live?name=ann" "$token_a" "$work/walls-start.keys"
[ "$status" = 201 ] || fail "first game" "$status $body"
quiet=$(json_field "$body" game)
watch "$lim" "$quiet" quiet
headers=$(curl -sS -D - -o /dev/null -H "Authorization: Bearer $token_b" --data-binary @"$work/walls-start.keys" \
    "${lim}api/live?name=bob")
[[ $headers == "HTTP/1.1 503"* ]] && grep -qi '^Retry-After: [1-9]' <<<"$headers" || fail "games at once" "$headers"
wait_for_exit quiet || fail "quiet game" "its stream did not end"
[ "$(tail -2 "$work/quiet.sse")" = 'data: {"abandoned":true}' ] || fail "quiet game" "$(tail -3 "$work/quiet.sse")"
[ "$(curl -sS "${lim}api/live")" = "[]" ] || fail "quiet game" "still listed"
live_post "$lim" "api/live/$quiet?from=4" "$token_a" "$work/lines-4-50"
expect_error "a quiet game's lines" 404 "abandoned"
live_post "$lim" "api/live?name=ann" "$token_a" "$work/walls-start.keys"
[ "$status" = 201 ] || fail "a game once the quiet one is gone" "$status $body"
next=$(json_field "$body" game)
headers=$(curl -sS -D - -o /dev/null -H "Authorization: Bearer $token_a" --data-binary @"$work/walls-start.keys" \
    "${lim}api/live?name=ann")
[[ $headers == "HTTP/1.1 429"* ]] && grep -qi '^Retry-After: [1-9]' <<<"$headers" || fail "starts a minute" "$headers"
for from in 4 4 4; do
    live_post "$lim" "api/live/$next?from=$from" "$token_a" "$work/lines-4-10"
    [ "$status" = 200 ] || fail "lines a minute" "$status $body"
done
live_post "$lim" "api/live/$next?from=11" "$token_a" "$work/nothing"
expect_error "lines a minute" 429 "too many"
[ "$(games_in_table "$lim")" = 0 ] || fail "limits" "a game was stored"
finish
