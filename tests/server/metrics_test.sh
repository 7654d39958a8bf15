#!/usr/bin/env bash
# What an operator watches, on the real tenlanes-server on a PostgreSQL of
# the test's own, under a short bounded load from curl on 127.0.0.1: games
# uploaded and refused, a game shared and watched, tables read; then
# /metrics says each of them by its route, status and outcome, with the
# replays, their CPU time, the spectators and the relay's bytes as they
# stand, and the store's calls in its histogram; each refusal is one line of
# the server's log with its reason; /healthz is ready, then with PostgreSQL
# stopped is not and says why, and is ready again once it is back.
#   metrics_test.sh TENLANES_SERVER RECORDINGS
server=$1
recordings=$2
source "$(dirname "$0")/lib.sh"
walls=$recordings/walls.keys
walls_lines=$(wc -l <"$walls")

open_store postgresql
start_server main --database "$database" --uploads-per-minute 0 --live-posts-per-minute 0
base=${url[main]}

# metric 'NAME{LABELS}': its value in $metrics (0 when there is no such series).
scrape() { metrics=$(curl -sS -m 60 "${base}metrics"); }
# (A label's value may hold spaces: the value is the line's last field.)
metric() { awk -v name="$1" 'index($0, name " ") == 1 {print $NF; found = 1} END {if (!found) print 0}' <<<"$metrics"; }
# expect_metric 'NAME{LABELS}' OP VALUE: OP is = or >.
expect_metric() {
    local value
    value=$(metric "$1")
    case "$2" in
        =) awk -v v="$value" -v w="$3" 'BEGIN {exit !(v + 0 == w + 0)}' ;;
        '>') awk -v v="$value" -v w="$3" 'BEGIN {exit !(v + 0 > w + 0)}' ;;
    esac || fail "$1" "is $value, not $2 $3"
}

echo "== ready =="
get "$base" healthz
[ "$status" = 200 ] && [[ $body == '{"ready":true,"database":"reachable","replays":"alive","replayQueue":0,'* ]] ||
    fail "healthz" "$status $body"

echo "== a short load: uploads accepted and refused, tables, a game shared and watched =="
grep -v '^[0-9]' "$recordings/every-kind.keys" >"$work/out-of-step.keys"
head -c $((8 * 1024 * 1024 + 1)) /dev/zero | tr '\0' x >"$work/too-large.keys"
# case | status | name | token | recording
while IFS='|' read -r case expected name token file; do
    upload "$base" "$name" "$token" "$file"
    [ "$status" = "$expected" ] || fail "$case" "$status $body"
done <<EOF_CASES
stored|201|ann|$token_a|$walls
stored again|200|ann|$token_a|$walls
another stored|201|bob|$token_b|$recordings/lost-twice.keys
no token|400|ann||$walls
out of step|422|ann|$token_a|$work/out-of-step.keys
the name is another's|403|ann|$token_b|$recordings/every-kind.keys
too large|413|ann|$token_a|$work/too-large.keys
EOF_CASES
# A seed's tables: the first page of all games and of today's is kept in
# memory, and only a table read from the store is timed.
for seed in $(seq 20); do
    get "$base" "api/scores?seed=$seed"
    [ "$status" = 200 ] || fail "tables" "$status"
done
get "$base" api/games/999
[ "$status" = 404 ] || fail "no such game" "$status"

head -80 "$walls" >"$work/live-start"
live_post "$base" "api/live?name=liv" "$token_a" "$work/live-start"
[ "$status" = 201 ] || fail "live start" "$status $body"
game=$(json_field "$body" game)
watch "$base" "$game" spectator
wait_for_event spectator '^id: 80$' || fail "spectator" "not the lines so far"
scrape
expect_metric tenlanes_spectators = 1
expect_metric tenlanes_live_games = 1
expect_metric tenlanes_relay_games = 1
expect_metric tenlanes_relay_held_bytes = "$(wc -c <"$work/live-start")"
grep -E '^tenlanes_(spectators|live_games|relay_games|relay_held_bytes) ' <<<"$metrics"
sed -n "81,${walls_lines}p" "$walls" >"$work/live-rest"
live_post "$base" "api/live/$game?from=81" "$token_a" "$work/live-rest"
[[ $status == 200 && $body == *'"ended":true'* ]] || fail "live end" "$status $body"
wait_for_exit spectator || fail "spectator" "the stream did not end"

echo "== what /metrics says of it =="
scrape
echo "$metrics" | grep -v '^#' | grep -v '_bucket{'
# metric | = or > | value
while IFS='|' read -r name op value; do
    expect_metric "$name" "$op" "$value"
done <<EOF_CASES
tenlanes_http_requests_total{route="POST /api/games",status="201"}|=|2
tenlanes_http_requests_total{route="POST /api/games",status="200"}|=|1
tenlanes_http_requests_total{route="POST /api/games",status="400"}|=|1
tenlanes_http_requests_total{route="POST /api/games",status="403"}|=|1
tenlanes_http_requests_total{route="POST /api/games",status="413"}|=|1
tenlanes_http_requests_total{route="POST /api/games",status="422"}|=|1
tenlanes_http_requests_total{route="GET HEAD /api/scores",status="200"}|=|20
tenlanes_http_requests_total{route="GET HEAD /api/games/{game}",status="404"}|=|1
tenlanes_http_requests_total{route="POST /api/live",status="201"}|=|1
tenlanes_http_requests_total{route="POST /api/live/*",status="200"}|=|1
tenlanes_http_requests_total{route="GET /api/live/*",status="200"}|=|1
tenlanes_http_requests_total{route="GET HEAD /healthz",status="200"}|=|1
tenlanes_http_requests_total{route="GET HEAD /metrics",status="200"}|=|1
tenlanes_uploads_accepted_total{result="stored"}|=|2
tenlanes_uploads_accepted_total{result="already_stored"}|=|1
tenlanes_uploads_refused_total{reason="bad_request"}|=|1
tenlanes_uploads_refused_total{reason="name_taken"}|=|1
tenlanes_uploads_refused_total{reason="too_large"}|=|1
tenlanes_uploads_refused_total{reason="replay_refused"}|=|1
tenlanes_replays_total|=|6
tenlanes_replay_cpu_seconds_total|>|0
tenlanes_replay_queue|=|0
tenlanes_spectators|=|0
tenlanes_live_games|=|0
tenlanes_database_call_seconds_count{call="addGame"}|=|5
tenlanes_database_call_seconds_count{call="table"}|=|20
tenlanes_database_call_seconds_count{call="startLive"}|=|1
tenlanes_database_call_seconds_sum{call="table"}|>|0
tenlanes_database_call_seconds_bucket{call="table",le="+Inf"}|=|20
EOF_CASES

echo "== each refusal is one line of the log, with its reason =="
# status | what the line says after the request's target and client
while IFS='|' read -r expected reason; do
    grep -qE "^tenlanes-server: $expected (POST|GET) /api/games[^ ]* from 127\.0\.0\.1: $reason" "$work/main/err" ||
        fail "log of $expected" "no line \"$reason\": $(cat "$work/main/err")"
done <<EOF_CASES
400|no player token
403|the name ann belongs to another player
413|the recording is larger than 8 MiB
422|out of step at tick
404|no such game
EOF_CASES
refusals=$(grep -c '^tenlanes-server: [45][0-9][0-9] ' "$work/main/err")
[ "$refusals" = 5 ] || fail "log" "$refusals lines for 5 refusals: $(cat "$work/main/err")"

echo "== not ready while PostgreSQL is stopped, and why; ready once it is back =="
as_user "$pg_bin/pg_ctl" -D "$pg_data" -m fast -w stop >/dev/null || fail "PostgreSQL" "did not stop"
get "$base" healthz
[ "$status" = 503 ] && [[ $body == '{"ready":false,"database":"cannot be reached: database: '*'","replays":"alive",'* ]] ||
    fail "healthz without the database" "$status $body"
echo "$status $body"
grep -q '^tenlanes-server: 503 GET /healthz from 127.0.0.1: not ready: the database cannot be reached' "$work/main/err" ||
    fail "log of healthz" "$(tail -3 "$work/main/err")"
as_user "$pg_bin/pg_ctl" -D "$pg_data" -l "$work/pg/log" -w -t 120 \
    -o "-k $work/pg -c listen_addresses= -c fsync=off" start >/dev/null || fail "PostgreSQL" "did not start again"
for ((i = 0; i < 600; i++)); do
    get "$base" healthz
    [ "$status" = 200 ] && break
    sleep 0.1
done
[ "$status" = 200 ] || fail "healthz with the database back" "$status $body"

finish
