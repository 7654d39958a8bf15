#!/usr/bin/env bash
# Two tenlanes-server processes on one PostgreSQL database, as behind a
# proxy: a game sent to both at once is one entry, a name claimed through
# one is refused through the other, and both show the same tables; a game
# shared through one is watched through the other, with the same lines and
# what its player says beside them (its status and its wave), its player's
# requests going to either.
#   two_servers_test.sh TENLANES_SERVER RECORDINGS
server=$1
recordings=$2
source "$(dirname "$0")/lib.sh"

# said NAME EVENT: the data of each EVENT the spectator has had, one a line;
# wait_until_said NAME EVENT "DATA...": waits until they are those.
said() { awk -v e="event: $2" '$0 == e {getline; sub(/^data: /, ""); print}' "$work/$1.sse"; }
wait_until_said() {
    local i
    for ((i = 0; i < 600; i++)); do
        [ "$(said "$1" "$2" | paste -sd ' ')" = "$3" ] && return 0
        sleep 0.1
    done
    return 1
}

start_postgres
# Both start at once: the schema is made once.
launch_server one --database "$pg_url" --uploads-per-minute 0
launch_server two --database "$pg_url" --uploads-per-minute 0
await_server one
await_server two

echo "== the same games sent to both at once =="
for recording in "$recordings"/*.keys; do
    name=$(basename "$recording" .keys)
    clients=()
    for s in one two; do
        curl -sS -o "$work/$name.$s" -w '%{http_code}' -H "Authorization: Bearer $token_a" \
            --data-binary @"$recording" "${url[$s]}api/games?name=ann" >"$work/$name.$s.status" &
        clients+=($!)
    done
    wait "${clients[@]}"
    statuses=$( (cat "$work/$name.one.status"; echo; cat "$work/$name.two.status"; echo) | sort | tr -d '\n')
    [ "$statuses" = 200201 ] || fail "$name" "statuses $statuses, not one 201 and one 200"
    [ "$(json_field "$(cat "$work/$name.one")" game)" = "$(json_field "$(cat "$work/$name.two")" game)" ] ||
        fail "$name" "two entries: $(cat "$work/$name.one") $(cat "$work/$name.two")"
done

echo "== a name claimed through one, refused through the other =="
printf 'seed 9\nend 2000 quit\n' >"$work/nine.keys"
upload "${url[one]}" dan "$token_b" "$work/nine.keys"
[ "$status" = 201 ] || fail "claim" "$status $body"
printf 'seed 9\n5 6\nend 2001 quit\n' >"$work/nine2.keys"
upload "${url[two]}" dan "$token_a" "$work/nine2.keys"
[ "$status" = 403 ] || fail "claimed" "$status $body"
upload "${url[two]}" dan "$token_b" "$work/nine2.keys"
[ "$status" = 201 ] || fail "owner" "$status $body"

echo "== the same tables =="
for path in api/scores api/scores?seed=9 "api/scores?day=$(date -u +%F)" scores api/games/1 api/games/1/recording; do
    a=$(curl -sS "${url[one]}$path")
    b=$(curl -sS "${url[two]}$path")
    [ -n "$a" ] && [ "$a" = "$b" ] || fail "$path" "the servers differ: $a / $b"
done
[ "$(games_in_table "${url[one]}")" = 5 ] || fail "count" "$(games_in_table "${url[one]}") games"

echo "== a live game shared through one, watched through both =="
walls=$recordings/walls.keys
head -3 "$walls" >"$work/start"
sed -n 4,50p "$walls" >"$work/lines-4-50"
sed -n 51,100p "$walls" >"$work/lines-51-100"
sed -n "101,\$p" "$walls" >"$work/lines-rest"
live_post "${url[one]}" "api/live?name=eve" "$token_a" "$work/start"
[ "$status" = 201 ] || fail "start" "$status $body"
game=$(json_field "$body" game)
watch "${url[two]}" "$game" far
watch "${url[one]}" "$game" near
live_post "${url[one]}" "api/live/$game?from=4&reads=90" "$token_a" "$work/lines-4-50"
[ "$body" = '{"confirmed":50}' ] || fail "lines through one" "$body"
wait_for_event far '^data: 90$' || fail "far" "the reads did not come through the other server"
[ "$(sse_lines far)" = "$(sed -n 1,50p "$walls")" ] || fail "far" "not the lines sent through the other server"
get "${url[two]}" api/live
[ "$(json_field "$body" lines)" = 50 ] || fail "list through two" "$body"
# What the player says beside the lines, through either server, is heard by
# the spectators of both, and listed by both.
: >"$work/nothing"
live_post "${url[one]}" "api/live/$game?from=51&wave=3&status=paused" "$token_a" "$work/nothing"
[ "$body" = '{"confirmed":50}' ] || fail "wave through one" "$body"
wait_until_said far status paused || fail "far" "status: $(said far status)"
wait_until_said far wave 3 || fail "far" "wave: $(said far wave)"
wait_until_said near wave 3 || fail "near" "wave: $(said near wave)"
get "${url[two]}" api/live
[ "$(json_field "$body" waves)" = 3 ] || fail "list through two" "no waves: $body"
live_post "${url[two]}" "api/live/$game?from=51&wave=4&status=playing" "$token_a" "$work/nothing"
wait_until_said near status "paused playing" || fail "near" "status: $(said near status)"
wait_until_said near wave "3 4" || fail "near" "wave: $(said near wave)"
wait_until_said far wave "3 4" || fail "far" "wave: $(said far wave)"
get "${url[one]}" api/live
[ "$(json_field "$body" waves)" = 4 ] || fail "list through one" "no waves: $body"
# The same lines through both at once: each is held once.
clients=()
for s in one two; do
    curl -sS -o "$work/both.$s" -H "Authorization: Bearer $token_a" --data-binary @"$work/lines-51-100" \
        "${url[$s]}api/live/$game?from=51&reads=3000" &
    clients+=($!)
done
wait "${clients[@]}"
for s in one two; do
    [ "$(cat "$work/both.$s")" = '{"confirmed":100}' ] || fail "lines through both" "$s: $(cat "$work/both.$s")"
done
watch "${url[two]}" "$game" late
# One who comes later, to the other server, is told them from the store.
wait_until_said late wave 4 || fail "late" "wave: $(said late wave)"
wait_until_said late status playing || fail "late" "status: $(said late status)"
live_post "${url[two]}" "api/live/$game?from=101" "$token_a" "$work/lines-rest"
[[ $body == '{"confirmed":'"$(wc -l <"$walls")"',"ended":true,"game":{'* ]] || fail "end through two" "$body"
stored=$(sed 's/.*"game":{"game":\([0-9]*\),.*/\1/' <<<"$body")
for spectator in far near late; do
    wait_for_exit "$spectator" || fail "$spectator" "the stream did not close"
    sse_lines "$spectator" >"$work/$spectator.lines"
    cmp -s "$work/$spectator.lines" "$walls" || fail "$spectator" "not the recording's bytes"
    [ "$(tail -1 "$work/$spectator.sse")" = "" ] && [ "$(tail -2 "$work/$spectator.sse" | head -1)" = "data: {\"game\":$stored,\"url\":\"/games/$stored\"}" ] ||
        fail "$spectator" "no end: $(tail -3 "$work/$spectator.sse")"
done
grep -c '^id: ' "$work/far.sse" | grep -qx "$(wc -l <"$walls")" || fail "far" "a line sent twice or missed"
finish
