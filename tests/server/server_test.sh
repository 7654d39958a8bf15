#!/usr/bin/env bash
# The real tenlanes-server with curl as its client, on one store (sqlite or
# postgresql): games uploaded, replayed and ranked; every accepted game
# replays in tenlanes-sim to the waves its table shows; the tables and the
# game of the day; a table of hostile uploads, each refused with its status
# and nothing stored; the limits on slow, large and frequent requests; the
# page's files and the headers every answer carries.
#   server_test.sh TENLANES_SERVER TENLANES_SIM RECORDINGS PAGE sqlite|postgresql
server=$1
sim=$2
recordings=$3
page=$4
backend=$5
source "$(dirname "$0")/lib.sh"

open_store "$backend"

# The page's files, and a link out of the folder that must never be followed.
mkdir "$work/site"
cp "$page"/* "$work/site/"
ln -s /etc/passwd "$work/site/passwd.txt"
start_server main --database "$database" --site "$work/site" --uploads-per-minute 0
base=${url[main]}

# Every game the table holds, fetched and replayed by tenlanes-sim: the
# waves it shows are the ones the simulator counts.
check_replays() {
    get "$base" api/scores
    table=$body
    place=0
    for entry in $(grep -o '{[^}]*}' <<<"$table" | tr -d ' '); do
        place=$((place + 1))
        id=$(json_field "$entry" game)
        waves=$(json_field "$entry" waves)
        curl -sS -o "$work/replay.fetched" "${base}api/games/$id/recording"
        original=$(for f in "$recordings"/*.keys "$work"/*.keys; do kept_form "$f" | cmp -s - "$work/replay.fetched" && echo "$f"; done)
        [ -n "$original" ] || { fail "recording $id" "not the file uploaded"; continue; }
        "$sim" --keys "$work/replay.fetched" --ticks 2147483647 --state >"$work/state" ||
            { fail "replay $id" "tenlanes-sim refused it"; continue; }
        # The local table's rule: a run that ended by its defeat and a quit
        # scores the lost game (its defeat message); any other, the game in play.
        if grep -q '^end [0-9]* defeat-and-quit' "$work/replay.fetched"; then
            "$sim" --keys "$work/replay.fetched" --ticks 2147483647 --frames >"$work/frames"
            expected=$(grep -o 'You Lost! You Lasted *[0-9]*' "$work/frames" | tail -1 | grep -o '[0-9]*$')
        else
            expected=$(sed -n 's/^"wave":\([0-9]*\),$/\1/p' "$work/state")
        fi
        [ "$waves" = "$expected" ] || fail "replay $id" "the table shows $waves waves, tenlanes-sim $expected"
        get "$base" "api/games/$id"
        [ "$body" = "$entry" ] || fail "game $id" "$body is not the table's $entry"
    done
    [ "$place" = "$accepted" ] || fail "replays" "$place games in the table"
    # Most waves first, then the earliest submitted.
    sorted=$(grep -o '"waves":[0-9]*' <<<"$table" | cut -d: -f2)
    [ "$sorted" = "$(sort -rn <<<"$sorted")" ] || fail "order" "$sorted"
}

echo "== accepted games =="
declare -A game_of  # recording -> game id
for recording in "$recordings"/*.keys; do
    name=$(basename "$recording" .keys)
    upload "$base" ann "$token_a" "$recording"
    [ "$status" = 201 ] || { fail "accept $name" "status $status: $body"; continue; }
    game_of[$name]=$(json_field "$body" game)
    [ "$(json_field "$body" url)" = "/games/${game_of[$name]}" ] || fail "accept $name" "url: $body"
    [ "$(json_field "$body" day)" = "$(date -u +%F)" ] || fail "accept $name" "day: $body"
done
# The same game again, as sent or with other comments and line ends: the
# one entry it already is.
walls=$recordings/walls.keys
upload "$base" ann "$token_a" "$walls"
[ "$status" = 200 ] && [ "$(json_field "$body" game)" = "${game_of[walls]}" ] || fail "again" "$status $body"
{ echo "# sent again"; sed 's/$/\r/' "$walls"; } >"$work/walls-crlf.keys"
upload "$base" ann "$token_a" "$work/walls-crlf.keys"
[ "$status" = 200 ] && [ "$(json_field "$body" game)" = "${game_of[walls]}" ] || fail "again, other text" "$status $body"
accepted=${#game_of[@]}
[ "$(games_in_table "$base")" = "$accepted" ] || fail "one entry each" "the table holds $(games_in_table "$base")"

echo "== the game of the day and the tables =="
get "$base" api/daily
today=$(date -u +%F)
[ "$(json_field "$body" day)" = "$today" ] || fail "daily" "$body"
seed=$(json_field "$body" seed)
get "$base" "api/daily?day=1970-01-01"
[ "$body" = '{"day":"1970-01-01","seed":3793791033}' ] || fail "daily 1970-01-01" "$body"
# A game of the day's seed (no key: the first waves come by themselves), and
# the same seed's game with a unit picked, under a name full of markup.
printf 'seed %s\nend 2000 quit\n' "$seed" >"$work/day.keys"
printf 'seed %s\n5 6\nend 2001 quit\n' "$seed" >"$work/day2.keys"
upload "$base" cat "$token_b" "$work/day.keys"
[ "$status" = 201 ] || fail "day game" "$status $body"
day_game=$(json_field "$body" game)
markup='<b>x</b>&"'"'"
upload "$base" "$(printf '%s' "$markup" | od -An -tx1 -v | tr -s ' \n' '%' | sed 's/%$//')" "$token_b" "$work/day2.keys"
[ "$status" = 201 ] || fail "markup name" "$status $body"
accepted=$((accepted + 2))
get "$base" "api/scores?day=$today"
[ "$(grep -o '"game":' <<<"$body" | wc -l)" = 2 ] && [[ $body == *"\"game\":$day_game,"* ]] || fail "day table" "$body"
[[ $body == *'"name":"\u003cb\u003ex\u003c/b\u003e\u0026\"'"'"'"'* ]] || fail "markup in JSON" "$body"
get "$base" "api/scores?seed=$seed&page=1"
[ "$(grep -o '"game":' <<<"$body" | wc -l)" = 2 ] || fail "seed table" "$body"
get "$base" "api/scores?seed=$seed&page=2"
[ "$body" = "[]" ] || fail "seed table, page 2" "$body"
get "$base" "scores?day=$today"
[[ $body == *'&lt;b&gt;x&lt;/b&gt;&amp;&quot;&#39;'* && $body != *'<b>x'* ]] || fail "markup in HTML" "$body"
[[ $body == *"<a href=\"/games/$day_game\">"* ]] || fail "html day table" "$body"
get "$base" "scores?seed=12345"
[[ $body == *"No games scored yet"* ]] || fail "empty table" "$body"
# The refusals of bad queries and missing games are service_test.cpp's.

echo "== hostile uploads: refused with their status, nothing stored =="
# The table of recordings and names the service refuses is
# service_test.cpp's; here, what the connection refuses before the service
# sees it, and a replay's refusal as the server's child gives it.
printf 'seed 4\nfoo\n' >"$work/malformed.keys"
grep -v '^[0-9]' "$recordings/every-kind.keys" >"$work/out-of-step.keys"
head -c $((9 << 20)) /dev/zero | tr '\0' '#' >"$work/enormous.keys"
printf 'seed %s\n7 6\nend 2002 quit\n' "$seed" >"$work/fresh.keys"
# case | status | name (percent-encoded) | token | recording
while IFS='|' read -r case expected name token file; do
    before=$(games_in_table "$base")
    upload "$base" "$name" "$token" "$work/$file"
    expect_error "$case" "$expected"
    [ "$(games_in_table "$base")" = "$before" ] || fail "$case" "a game was stored"
done <<EOF_CASES
out of step|422|bob|$token_b|out-of-step.keys
enormous file|413|bob|$token_b|enormous.keys
no token|400|bob||fresh.keys
ann in capitals, another token|403|ANN|$token_b|fresh.keys
ann in fullwidth letters|403|%EF%BC%A1nn|$token_b|fresh.keys
ann with a Cyrillic A|403|%D0%90nn|$token_b|fresh.keys
ann with a zero-width space|400|a%E2%80%8Bnn|$token_b|fresh.keys
a right-to-left override|400|%E2%80%AEnna|$token_b|fresh.keys
a Hangul filler alone|400|%E3%85%A4|$token_b|fresh.keys
EOF_CASES
grep -q 'out of step at tick' <<<"$(upload "$base" bob "$token_b" "$work/out-of-step.keys"; echo "$body")" ||
    fail "out of step" "not the simulator's reason"
# The name was not claimed by the refused uploads: bob is free for anyone.
upload "$base" bob "$token_b" "$work/fresh.keys"
[ "$status" = 201 ] || fail "fresh" "$status $body"
accepted=$((accepted + 1))
[ "$(games_in_table "$base")" = "$accepted" ] || fail "stored" "$(games_in_table "$base") games"

echo "== limits: headers, slow clients, floods =="
status=$(curl -sS -o /dev/null -w '%{http_code}' -H "X-Big: $(head -c 10000 /dev/zero | tr '\0' x)" "${base}api/scores")
[ "$status" = 431 ] || fail "large headers" "status $status"
# A client that never finishes sending its upload gets its answer when the
# server's time-out ends, and holds nothing.
start_server slow --database "$work/slow/games.sqlite" --timeout 2
port=${url[slow]##*:}
port=${port%/}
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'POST /api/games?name=slow HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %s\r\nContent-Length: 1000\r\n\r\nseed 4\n' \
    "$token_a" >&3
answer=$(timeout 60 cat <&3)
exec 3<&-
[[ $answer == "HTTP/1.1 408 "* ]] || fail "never finishes sending" "answer: ${answer:0:80}"
# Headers that never end meet the same time-out.
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /api/scores HTTP/1.1\r\nHost: x\r\n' >&3
answer=$(timeout 60 cat <&3)
exec 3<&-
[[ $answer == "HTTP/1.1 408 "* ]] || fail "headers never end" "answer: ${answer:0:80}"
# On a kept-alive connection the time-out starts again after each answer (the
# second here is the table kept in memory): a connection left idle is closed,
# and the next request's headers that never end are answered 408.
while IFS='|' read -r case next expected; do
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET /api/scores HTTP/1.1\r\nHost: x\r\n\r\n' >&3
    # The first answer's status line: the second request follows it.
    read -r first <&3
    printf "GET /api/scores HTTP/1.1\r\nHost: x\r\n\r\n$next" >&3
    closed=yes
    answer=$(timeout 60 cat <&3) || closed=no
    exec 3<&-
    [ "$closed" = yes ] || fail "$case" "the connection was still open after 60 s"
    [[ $first == "HTTP/1.1 200 "* ]] && [ "$(grep -c '^HTTP/1.1 200 ' <<<"$answer")" = 1 ] ||
        fail "$case" "not two answers before: ${first:0:40} ${answer:0:80}"
    if [ -n "$expected" ]; then
        grep -q "^$expected" <<<"$answer" || fail "$case" "no $expected: ${answer: -200}"
    else
        [ "$(grep -c '^HTTP/' <<<"$answer")" = 1 ] || fail "$case" "an answer more: ${answer: -200}"
    fi
done <<'EOF_CASES'
idle after two answers||
headers that never end after two answers|GET /api/scores HTTP/1.1\r\nHost: x\r\n|HTTP/1.1 408
EOF_CASES
# A client that asks and never reads the answers: once they fill the
# connection's buffers, the time-out to write one closes the connection,
# which ends the client's asking.
written=0
timeout 60 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1"
    while printf "GET /api/scores HTTP/1.1\r\nHost: x\r\n\r\n" >&3; do :; done' _ "$port" 2>/dev/null || written=$?
[ "$written" != 124 ] || fail "never reads its answers" "the connection was still open after 60 s"
# A flood from one address: once its uploads are spent, 429 with Retry-After.
start_server flood --database "$work/flood/games.sqlite" --uploads-per-minute 3
flooded=0
for i in 1 2 3 4 5 6; do
    headers=$(curl -sS -D - -o /dev/null -H "Authorization: Bearer $token_a" --data-binary @"$work/malformed.keys" \
        "${url[flood]}api/games?name=flood")
    if [[ $headers == "HTTP/1.1 429"* ]]; then
        flooded=$((flooded + 1))
        grep -qi '^Retry-After: [1-9]' <<<"$headers" || fail "flood" "no Retry-After: $headers"
    fi
done
[ "$flooded" = 3 ] || fail "flood" "$flooded of 6 uploads refused with 429, not 3"
[ "$(games_in_table "${url[flood]}")" = 0 ] || fail "flood" "a game was stored"
# Behind a named proxy (127.0.0.1): its X-Forwarded-For names the client;
# anyone else's (127.0.0.2, bound on curl's side) is its own address, however
# many addresses it writes there.
start_server proxied --database "$work/proxied/games.sqlite" --uploads-per-minute 1 --trust-forwarded-from 127.0.0.1
forwarded_statuses() {  # CURL OPTION...: the statuses of three uploads, each "from" another address
    local i
    for i in 1 2 3; do
        curl -sS -o /dev/null -w '%{http_code} ' "$@" -H "X-Forwarded-For: 198.51.100.$i" \
            -H "Authorization: Bearer $token_a" --data-binary @"$work/malformed.keys" "${url[proxied]}api/games?name=fwd"
    done
}
statuses=$(forwarded_statuses --interface 127.0.0.2)
[ "$statuses" = "422 429 429 " ] || fail "spoofed forwarding" "$statuses"
statuses=$(forwarded_statuses)
[ "$statuses" = "422 422 422 " ] || fail "the proxy's forwarding" "not one client each: $statuses"

# The file holds the token hashes: for the server's user alone.
if [ "$backend" = sqlite ]; then
    [ "$(stat -c %a "$database")" = 600 ] || fail "database mode" "$(stat -c %a "$database")"
fi

echo "== every accepted game replays in tenlanes-sim to its table's waves =="
check_replays

echo "== the command line =="
# Bad arguments and root: one line, exit status 2, nothing served.
check_refusal() {  # CASE PATTERN COMMAND...
    local case=$1 pattern=$2
    shift 2
    local err code=0
    err=$("$@" 2>&1 >/dev/null) || code=$?
    [ "$code" = 2 ] && [ "$(wc -l <<<"$err")" = 1 ] && grep -q "$pattern" <<<"$err" ||
        fail "$case" "status $code: $err"
}
private_folder "$work/cli"
check_refusal "bad --listen" "listen" as_user "$server" --listen nowhere --database "$work/cli/x.sqlite"
check_refusal "bad --timeout" "timeout" as_user "$server" --timeout 0 --database "$work/cli/x.sqlite"
check_refusal "no such site" "site folder" as_user "$server" --site "$work/none" --database "$work/cli/x.sqlite"
check_refusal "--trust-forwarded" "trust-forwarded-from 127.0.0.1" as_user "$server" --trust-forwarded \
    --database "$work/cli/x.sqlite"
if [ "$(id -u)" -eq 0 ]; then
    check_refusal "as root" "refusing to run as root" "$server" --listen 127.0.0.1:0 --database "$work/cli/x.sqlite"
fi

echo "== the page's files and the headers of every answer =="
headers=$(curl -sS -D - -o "$work/index" "$base")
cmp -s "$work/index" "$page/index.html" || fail "index" "not the page's index.html"
grep -qi "^Content-Type: text/html" <<<"$headers" || fail "index" "type: $headers"
grep -qi "^Content-Security-Policy: .*script-src 'self' 'wasm-unsafe-eval';" <<<"$headers" || fail "csp" "$headers"
etag=$(sed -n 's/^ETag: \(.*\)\r$/\1/Ip' <<<"$headers")
[ "$(curl -sS -o /dev/null -w '%{http_code}' -H "If-None-Match: $etag" "$base")" = 304 ] || fail "etag" "no 304"
curl -sS -o "$work/watch" "${base}games/$day_game"
cmp -s "$work/watch" "$page/index.html" || fail "/games/ID" "not the page's index.html"
[ "$(curl -sS -o /dev/null -w '%{content_type}' "${base}tenlanes-page.js")" = "text/javascript; charset=utf-8" ] ||
    fail "script type" "wrong type"
# The files the page's folder never gives are service_test.cpp's.
headers=$(curl -sS -D - -o /dev/null "${base}api/scores?seed=%zz")
grep -qi "^Content-Security-Policy: " <<<"$headers" || fail "csp on errors" "$headers"
status=$(curl -sS -o /dev/null -w '%{http_code}' -X DELETE "${base}api/scores")
[ "$status" = 405 ] || fail "method" "DELETE gave $status"
finish
