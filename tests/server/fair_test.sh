#!/usr/bin/env bash
# No one player holds what all players share, on the real tenlanes-server
# with curl from two client addresses (127.0.0.1, and 127.0.0.2 bound on
# curl's side), on one store (sqlite or postgresql): an address's places
# among the replays, the replay ticks of an address and of a token, the
# live games of a token, and an address's spectators' streams; each refusal
# says when to try again, and the tables are checked afterwards.
#   fair_test.sh TENLANES_SERVER RECORDINGS sqlite|postgresql
server=$1
recordings=$2
backend=$3
source "$(dirname "$0")/lib.sh"

second=(--interface 127.0.0.2)
# expect_retry CASE STATUS REASON HEADERS-FILE: a refusal that says when.
expect_retry() {
    expect_error "$1" "$2" "$3" || return
    [[ $body =~ try\ again\ in\ [0-9]+\ seconds?\"\}$|again\ in\ [0-9]+\ seconds?\"\}$ ]] || fail "$1" "no time in: $body"
    grep -qi '^Retry-After: [1-9]' "$4" || fail "$1" "no Retry-After"
}
# A game of its own for each seed: no key, the first waves come by themselves.
game_of_seed() { printf 'seed %s\nend 2000 quit\n' "$1" >"$work/seed-$1.keys"; echo "$work/seed-$1.keys"; }
printf 'seed 4\nfoo\n' >"$work/malformed.keys"

open_store "$backend"
db_name() { [ "$backend" = sqlite ] && echo "$work/$1/games.sqlite" || echo "$database"; }

echo "== an address holds two places among the replays, whoever else waits =="
start_server places --database "$(db_name places)" --verifiers 1 --uploads-per-minute 0
base=${url[places]}
# Two uploads from 127.0.0.1 whose bodies have not come yet: let in, each
# holds its place until it is replayed. (The test holds each body's pipe
# open, and only the test: curl gets no copy, so that closing it ends the body.)
mkfifo "$work/body1" "$work/body2"
exec 5<>"$work/body1" 6<>"$work/body2"
for i in 1 2; do
    curl -v -sS -m 120 -o "$work/held$i.out" -w '%{http_code}' -H "Authorization: Bearer $token_a" \
        -X POST -T "$work/body$i" "${base}api/games?name=ann" >"$work/held$i.status" 2>"$work/held$i.err" 5>&- 6>&- &
    pids+=($!)
    held[$i]=$!
    # Let in: the server asks for the body.
    wait_for_line "$work/held$i.err" '^< HTTP/1.1 100 Continue' || fail "held upload $i" "not let in"
done
# A third from the same address is refused.
status=$(curl -sS -o "$work/third.out" -D "$work/third.headers" -w '%{http_code}' -H "Authorization: Bearer $token_a" \
    --data-binary @"$work/malformed.keys" "${base}api/games?name=ann")
body=$(cat "$work/third.out"); body=${body%$'\n'}
expect_retry "a third place" 429 "games waiting for their replays" "$work/third.headers"
# Another address is let in and replayed meanwhile.
upload "$base" bob "$token_b" "$(game_of_seed 11)" "${second[@]}"
[ "$status" = 201 ] || fail "the other address" "$status $body"
# The held uploads' bodies come: both are replayed and stored.
cat "$recordings/every-kind.keys" >&5
exec 5>&-
cat "$recordings/lost-twice.keys" >&6
exec 6>&-
wait "${held[1]}" "${held[2]}"
[ "$(cat "$work/held1.status") $(cat "$work/held2.status")" = "201 201" ] ||
    fail "held uploads" "$(cat "$work/held1.status" "$work/held1.out" "$work/held2.status" "$work/held2.out")"
get "$base" api/scores
[ "$(grep -o '"name":"ann"' <<<"$body" | wc -l) $(grep -o '"name":"bob"' <<<"$body" | wc -l)" = "2 1" ] ||
    fail "places: the table" "$body"
[ "$(grep -o '"game":' <<<"$body" | wc -l)" = 3 ] || fail "places: the table" "$body"

echo "== replay ticks: a budget for each address and each token =="
start_server ticks --database "$(db_name ticks)" --uploads-per-minute 0 --replay-ticks-per-minute 1
base=${url[ticks]}
upload "$base" ann "$token_a" "$(game_of_seed 31)"
[ "$status" = 201 ] || fail "the first replay" "$status $body"
# The address has spent its share, whatever token it sends; so has the
# token, from whatever address.
# case | status | token | curl options | seed
while IFS='|' read -r case expected token options seed; do
    body=$(curl -sS -o - -D "$work/ticks.headers" -w '\n%{http_code}' -H "Authorization: Bearer $token" $options \
        --data-binary @"$(game_of_seed "$seed")" "${base}api/games?name=p$seed")
    status=${body##*$'\n'}; body=${body%$'\n'*}; body=${body%$'\n'}
    if [ "$expected" = 201 ]; then
        [ "$status" = 201 ] || fail "$case" "$status $body"
    else
        expect_retry "$case" "$expected" "share of the server's replays" "$work/ticks.headers"
    fi
done <<EOF_CASES
the same address, another token|429|$token_b||32
the same token, another address|429|$token_a|--interface 127.0.0.2|33
another address and token|201|$token_b|--interface 127.0.0.2|34
EOF_CASES
# (On PostgreSQL the servers share one store: the games of the seeds here.)
get "$base" api/scores
[ "$(grep -o '"seed":3[1-4]' <<<"$body" | tr '\n' ' ')" = '"seed":31 "seed":34 ' ] || fail "ticks: the table" "$body"

echo "== live games: two at once for a token =="
start_server live --database "$(db_name live)" --uploads-per-minute 0 --spectators-per-address 1
base=${url[live]}
head -3 "$recordings/walls.keys" >"$work/walls-start.keys"
for i in 1 2; do
    live_post "$base" "api/live?name=ann" "$token_a" "$work/walls-start.keys"
    [ "$status" = 201 ] || fail "live game $i" "$status $body"
done
game=$(json_field "$body" game)
body=$(curl -sS -o - -D "$work/live.headers" -w '\n%{http_code}' -H "Authorization: Bearer $token_a" \
    "${second[@]}" --data-binary @"$work/walls-start.keys" "${base}api/live?name=ann")
status=${body##*$'\n'}; body=${body%$'\n'*}; body=${body%$'\n'}
expect_retry "a third live game of a token" 429 "your token has 2 live games playing" "$work/live.headers"
live_post "$base" "api/live?name=bob" "$token_b" "$work/walls-start.keys" "${second[@]}"
[ "$status" = 201 ] || fail "another token's live game" "$status $body"
get "$base" api/live
[ "$(grep -o '"name":"ann"' <<<"$body" | wc -l) $(grep -o '"name":"bob"' <<<"$body" | wc -l)" = "2 1" ] ||
    fail "live: the list" "$body"

echo "== spectators: one stream for an address here =="
watch "$base" "$game" first
wait_for_event first '^data: seed 77$' || fail "first spectator" "no lines"
body=$(curl -sS -m 60 -o - -D "$work/watch.headers" -w '\n%{http_code}' "${base}api/live/$game")
status=${body##*$'\n'}; body=${body%$'\n'*}; body=${body%$'\n'}
expect_retry "a second stream of an address" 429 "streams of live games open" "$work/watch.headers"
curl -sS -N -m 300 "${second[@]}" -o "$work/other.sse" "${base}api/live/$game" &
pids+=($!)
wait_for_line "$work/other.sse" '^data: seed 77$' || fail "another address's stream" "no lines"

echo "== a former token: its names move to this server's own token =="
token_c=00000000000000000000000000000001
upload "${url[places]}" carl "$token_a" "$(game_of_seed 41)"
[ "$status" = 201 ] || fail "carl's first game" "$status $body"
upload "${url[places]}" carl "$token_c" "$(game_of_seed 42)" -H "X-Former-Token: $token_a"
[ "$status" = 201 ] || fail "the name moved" "$status $body"
upload "${url[places]}" carl "$token_a" "$(game_of_seed 43)"
expect_error "the former token" 403 "belongs to another player"
upload "${url[places]}" carl "$token_c" "$(game_of_seed 44)" -H "X-Former-Token: nonsense"
expect_error "a former token that is none" 400 "X-Former-Token"
get "${url[places]}" api/scores
[ "$(grep -o '"name":"carl"' <<<"$body" | wc -l)" = 2 ] || fail "former token: the table" "$body"
finish
