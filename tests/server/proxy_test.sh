#!/usr/bin/env bash
# Debian's nginx, on the shipped configuration (its addresses, ports and
# certificate replaced: a self-signed one made here), in front of the real
# tenlanes-server on loopback, with curl as the clients: the proxy's body
# bounds are the server's (src/protocol/limits.h), and past them the proxy
# says what the server says; a game submitted over TLS; a live game watched
# through it while it is played, each line arriving before the next is sent
# (nothing buffered); the uploads a minute held for each client through the
# proxy (127.0.0.1 and 127.0.0.2), an X-Forwarded-For sent to the proxy or
# around it believed from neither; the operator's addresses kept from the
# world; the streams' read time-out held to their keep-alives (limits.h); and
# docs/server.md, which the README links, shows the file's own lines.
#   proxy_test.sh TENLANES_SERVER RECORDINGS LIMITS_H NGINX_CONF SERVER_MD
server=$1
recordings=$2
limits=$3
conf=$4
guide=$5
source "$(dirname "$0")/lib.sh"
command -v nginx >/dev/null || { echo "FATAL: nginx is not installed (tools/setup-debian.sh --tests)" >&2; exit 1; }
walls=$recordings/walls.keys
walls_lines=$(wc -l <"$walls")

# The certificate the proxy serves, for 127.0.0.1; every curl trusts it.
private_folder "$work/tls"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/tls/key.pem" -out "$work/tls/cert.pem" -days 1 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>"$work/tls/log" ||
    { cat "$work/tls/log" >&2; echo "FATAL: no certificate" >&2; exit 1; }
make_ours "$work/tls"
export CURL_CA_BUNDLE=$work/tls/cert.pem

# start_proxy NAME: nginx in front of server NAME, on the shipped site's
# file with the server's port for 8080, ports of its own for 443 and 80
# (tried until free ones are found) and the certificate made above; its
# addresses in ${proxy[NAME]} (https) and ${plain[NAME]} (http).
declare -A proxy plain
start_proxy() {
    local name=$1 upstream=${url[$1]#http://} folder=$work/nginx-$1 try tls_port http_port i
    upstream=${upstream%/}
    private_folder "$folder"
    for try in 1 2 3 4 5 6 7 8; do
        tls_port=$((20000 + RANDOM % 20000))
        http_port=$((tls_port + 1))
        sed -e "s/127\.0\.0\.1:8080/$upstream/" \
            -e "s/listen 443 ssl/listen 127.0.0.1:$tls_port ssl/" -e "s/listen 80;/listen 127.0.0.1:$http_port;/" \
            -e '/listen \[::\]/d' \
            -e "s#ssl_certificate .*#ssl_certificate $work/tls/cert.pem;#" \
            -e "s#ssl_certificate_key .*#ssl_certificate_key $work/tls/key.pem;#" "$conf" >"$folder/site.conf"
        cat >"$folder/nginx.conf" <<EOF_CONF
daemon off;
worker_processes 1;
pid $folder/nginx.pid;
error_log $folder/error.log;
events {}
http {
    access_log $folder/access.log;
    client_body_temp_path $folder/body;
    proxy_temp_path $folder/proxy;
    fastcgi_temp_path $folder/fastcgi;
    uwsgi_temp_path $folder/uwsgi;
    scgi_temp_path $folder/scgi;
    include $folder/site.conf;
}
EOF_CONF
        make_ours "$folder"
        "${user_prefix[@]}" nginx -e "$folder/error.log" -p "$folder" -c "$folder/nginx.conf" 2>>"$folder/start.log" &
        local pid=$!
        for ((i = 0; i < 600; i++)); do
            if ! kill -0 "$pid" 2>/dev/null; then break; fi
            if curl -s -o /dev/null "https://127.0.0.1:$tls_port/"; then
                pids+=("$pid")
                proxy[$name]=https://127.0.0.1:$tls_port/
                plain[$name]=http://127.0.0.1:$http_port/
                return 0
            fi
            sleep 0.1
        done
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        grep -q 'Address already in use' "$folder/error.log" "$folder/start.log" 2>/dev/null || break
    done
    cat "$folder/start.log" "$folder/error.log" >&2
    echo "FATAL: nginx for $name did not start" >&2
    exit 1
}

# A bound of limits.h in bytes, and the shipped client_max_body_size of a
# location (or of the server's block, with no location) in bytes.
limit_bytes() { echo $(($(sed -n "s/.*inline constexpr Limit $1{\\([0-9* ]*\\),.*/\\1/p" "$limits"))); }
proxy_bound() {
    local size
    if [ -n "$1" ]; then
        size=$(awk -v loc="$1" '$1 == "location" && index($0, loc " {") {inside = 1}
                                inside && $1 == "client_max_body_size" {print $2; exit}' "$conf")
    else
        size=$(awk '$1 == "location" {inside = 1} $1 == "}" {inside = 0}
                    !inside && $1 == "client_max_body_size" {print $2; exit}' "$conf")
    fi
    size=${size%;}
    case "$size" in
        *m) echo $((${size%m} * 1024 * 1024)) ;;
        *k) echo $((${size%k} * 1024)) ;;
        *) echo "$size" ;;
    esac
}

echo "== the proxy's bounds are the server's =="
# limit | the location of the shipped file that holds to it
while IFS='|' read -r limit location; do
    want=$(limit_bytes "$limit")
    have=$(proxy_bound "$location")
    [ -n "$want" ] && [ "$want" -gt 0 ] || { fail "$limit" "not found in $limits"; continue; }
    [ "$have" = "$want" ] || fail "$limit" "client_max_body_size of \"${location:-the server}\" is $have bytes, the server's $want"
done <<EOF_CASES
kMaxGame|= /api/games
kMaxLivePost|/api/live
kMaxOtherBody|
EOF_CASES

echo "== docs/server.md's lines are the shipped file's =="
shown=$(awk '/^<!-- tests\/server\/proxy_test.sh checks/ {on = 1; next}
             on && /^    / {sub(/^ +/, ""); print; next}
             on && NF {exit}' "$guide")
[ "$(wc -l <<<"$shown")" -gt 20 ] || fail "docs/server.md" "no configuration shown: $shown"
while IFS= read -r line; do
    sed 's/^ *//' "$conf" | grep -qxF -- "$line" || fail "docs/server.md" "\"$line\" is not a line of the shipped file"
done <<<"$shown"

# The streams' read time-out outlasts a spectator's silence, three keep-alives.
keep_alive=$(sed -n 's/.*inline constexpr int kStreamKeepAliveSeconds = \([0-9]*\);.*/\1/p' "$limits")
stream_timeout=$(awk '$1 == "location" && index($0, "/api/live {") {inside = 1}
                      inside && $1 == "proxy_read_timeout" {sub(/s;$/, "", $2); print $2; exit}' "$conf")
[ -n "$keep_alive" ] && [ -n "$stream_timeout" ] && [ "$stream_timeout" -gt $((3 * keep_alive)) ] ||
    fail "streams' time-out" "proxy_read_timeout ${stream_timeout:-none} s for keep-alives every ${keep_alive:-?} s"

private_folder "$work/db"
start_server open --database "$work/db/open.sqlite" --uploads-per-minute 0 --live-posts-per-minute 0 \
    --trust-forwarded-from 127.0.0.1
start_server limited --database "$work/db/limited.sqlite" --uploads-per-minute 1 --trust-forwarded-from 127.0.0.1
start_proxy open
start_proxy limited
base=${proxy[open]}

echo "== a game submitted over TLS through the proxy =="
upload "$base" ann "$token_a" "$walls"
[ "$status" = 201 ] && [[ $body == '{"game":1,'*'"url":"/games/1"}' ]] || fail "submit" "$status $body"
get "$base" api/games/1
[ "$status" = 200 ] && [ "$(json_field "$body" name)" = ann ] || fail "the game through the proxy" "$status $body"
redirect=$(curl -sS -o /dev/null -w '%{http_code} %{redirect_url}' "${plain[open]}scores")
[ "$redirect" = "301 https://127.0.0.1/scores" ] || fail "plain HTTP" "$redirect"

echo "== a live game watched through the proxy as it is played =="
head -3 "$walls" >"$work/live-1"
live_post "$base" "api/live?name=liv" "$token_b" "$work/live-1"
[ "$status" = 201 ] || fail "live start" "$status $body"
game=$(json_field "$body" game)
curl -sS -D "$work/spectator.head" -N -m 300 -o "$work/spectator.sse" "${base}api/live/$game" &
watcher[spectator]=$!
pids+=($!)
wait_for_event spectator '^id: 3$' || fail "spectator" "not the first lines: $(cat "$work/spectator.sse")"
# Each part reaches the spectator while the game is still played, before
# the next is sent: a proxy that held the stream back would fail here.
sent=3
for through in 40 80 120; do
    sed -n "$((sent + 1)),${through}p" "$walls" >"$work/live-part"
    live_post "$base" "api/live/$game?from=$((sent + 1))" "$token_b" "$work/live-part"
    [ "$status" = 200 ] && [ "$body" = "{\"confirmed\":$through}" ] || fail "live lines to $through" "$status $body"
    sent=$through
    wait_for_event spectator "^id: $through\$" ||
        fail "spectator" "line $through did not arrive while the game was played: $(grep '^id: ' "$work/spectator.sse" | tail -1)"
    get "$base" api/live
    [ "$(json_field "$body" lines)" = "$through" ] || fail "live list" "$body"
done
sed -n "$((sent + 1)),${walls_lines}p" "$walls" >"$work/live-part"
live_post "$base" "api/live/$game?from=$((sent + 1))" "$token_b" "$work/live-part"
[[ $status == 200 && $body == *'"ended":true'* ]] || fail "live end" "$status $body"
wait_for_exit spectator || fail "spectator" "the stream did not end"
[ "$(sse_lines spectator)" = "$(cat "$walls")" ] || fail "spectator" "other lines than the recording's"
grep -q '^event: end$' "$work/spectator.sse" || fail "spectator" "no end: $(tail -3 "$work/spectator.sse")"
grep -qi '^content-type: text/event-stream' "$work/spectator.head" || fail "spectator" "$(cat "$work/spectator.head")"

echo "== past the bounds, the proxy says what the server says =="
# What | path | body's bytes | the query and token
printf 'seed 1\n' >"$work/exact"
head -c "$(limit_bytes kMaxGame)" /dev/zero | tr '\0' '#' >>"$work/exact"
truncate -s "$(limit_bytes kMaxGame)" "$work/exact"
while IFS='|' read -r what path bytes; do
    head -c "$bytes" /dev/zero | tr '\0' 'x' >"$work/large"
    # Straight to the server, then through the proxy.
    direct=$(curl -sS -m 120 -H "Authorization: Bearer $token_a" --data-binary @"$work/large" "${url[open]}$path")
    proxied=$(curl -sS -m 120 -D "$work/large.head" -H "Authorization: Bearer $token_a" --data-binary @"$work/large" \
        "$base$path")
    [[ $direct == '{"status":413,"error":'* ]] || fail "$what" "the server answers $direct"
    [ "$proxied" = "$direct" ] || fail "$what" "the proxy answers $proxied, the server $direct"
    grep -qi '^content-type: application/json' "$work/large.head" || fail "$what" "$(cat "$work/large.head")"
done <<EOF_CASES
an upload of 8 MiB + 1|api/games?name=ann|$(($(limit_bytes kMaxGame) + 1))
a live game's POST of 1 MiB + 1|api/live?name=liv|$(($(limit_bytes kMaxLivePost) + 1))
a body of 16 KiB + 1 elsewhere|api/scores|$(($(limit_bytes kMaxOtherBody) + 1))
EOF_CASES
# At the bound the proxy lets it through: the server replays it.
upload "$base" ann "$token_a" "$work/exact"
[ "$status" = 422 ] || fail "an upload of 8 MiB" "$status $body"

echo "== the uploads a minute, for each client through the proxy =="
limited=${proxy[limited]}
printf 'seed 1\nend 0 quit\n' >"$work/short.keys"
# case | status | path (proxy or server) | source address | X-Forwarded-For | name
while IFS='|' read -r case expected via from forwarded name; do
    [ "$via" = proxy ] && to=$limited || to=${url[limited]}
    headers=()
    [ -n "$forwarded" ] && headers=(-H "X-Forwarded-For: $forwarded")
    upload "$to" "$name" "$token_a" "$walls" --interface "$from" "${headers[@]}"
    if [ "$expected" = 429 ]; then
        expect_error "$case" 429 "too many uploads from your address"
    else
        [ "$status" = "$expected" ] || fail "$case" "$status $body"
    fi
done <<EOF_CASES
127.0.0.1's first, through the proxy|201|proxy|127.0.0.1||ann
127.0.0.1's second|429|proxy|127.0.0.1||ann
127.0.0.1 claiming another address to the proxy|429|proxy|127.0.0.1|10.0.0.9|ann
127.0.0.2's first, through the proxy|200|proxy|127.0.0.2||ann
127.0.0.2's second|429|proxy|127.0.0.2||ann
127.0.0.2 around the proxy, claiming another address|429|server|127.0.0.2|10.0.0.7|ann
EOF_CASES
# The server's log names each refused client as the server counted it.
for from in 127.0.0.1 127.0.0.2; do
    n=$(grep -c "^tenlanes-server: 429 POST /api/games?name=ann from $from: too many uploads" "$work/limited/err")
    [ "$n" = 2 ] || fail "log" "$n refusals of $from: $(cat "$work/limited/err")"
done
grep -q 'from 10\.0\.0\.' "$work/limited/err" && fail "log" "a claimed address was believed: $(cat "$work/limited/err")"

echo "== the operator's addresses are not the world's =="
for path in metrics healthz; do
    [ "$(curl -sS -o /dev/null -w '%{http_code}' "$base$path")" = 404 ] || fail "/$path" "served through the proxy"
    [ "$(curl -sS -o /dev/null -w '%{http_code}' "${url[open]}$path")" = 200 ] || fail "/$path" "not served by the server"
done

finish
