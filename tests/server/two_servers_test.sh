#!/usr/bin/env bash
# Two tenlanes-server processes on one PostgreSQL database, as behind a
# proxy: a game sent to both at once is one entry, a name claimed through
# one is refused through the other, and both show the same tables.
#   two_servers_test.sh TENLANES_SERVER RECORDINGS
server=$1
recordings=$2
source "$(dirname "$0")/lib.sh"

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
printf 'seed 9\nend 2001 quit\n' >"$work/nine2.keys"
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
finish
