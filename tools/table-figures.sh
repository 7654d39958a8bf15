# The tables' figures, sourced by tools/server-figures.sh (which sets top,
# server, work, pids, postgresql and as_user): tables of 10,000 and
# 1,000,000 games, each read and an upload at both sizes side by side, the
# reads against nginx serving the same bytes from a file. Loopback only,
# each load bounded: wrk for 5 s with 50 clients, 20 uploads.

tf_wrk() { # URL [CLIENTS]: requests a second
    wrk -t2 -c"${2:-50}" -d5s "$1" | sed -n 's/^Requests\/sec:[[:space:]]*//p'
}

tf_start_server() { # NAME DATABASE: sets tf_url and tf_pid
    as_user "$server" --listen 127.0.0.1:0 --database "$2" --uploads-per-minute 0 --timeout 600 \
        >"$work/$1.out" 2>"$work/$1.err" &
    local started=$!
    pids+=("$started")
    for _ in $(seq 300); do grep -q listening "$work/$1.out" && break; sleep 0.1; done
    # The server itself, not the shell that started it.
    tf_pid=$(pgrep -P "$started" || echo "$started")
    pids+=("$tf_pid")
    tf_url=$(sed -n 's/^tenlanes-server listening on //p' "$work/$1.out")
    [ -n "$tf_url" ] || { cat "$work/$1.err" >&2; return 1; }
}

tf_stop_server() {
    kill "$tf_pid" 2>/dev/null || true
    wait "$tf_pid" 2>/dev/null || true
}

# The same bytes from a file, by Debian's nginx on 127.0.0.1 alone, as the
# user the server runs as.
tf_nginx() { # FILE: requests a second
    local root=$work/nginx
    rm -rf "$root"
    mkdir -p "$root/api" "$root/tmp"
    cp "$1" "$root/api/scores"
    cat >"$root/nginx.conf" <<CONF
daemon off;
worker_processes auto;
pid $root/nginx.pid;
error_log $root/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $root/tmp; proxy_temp_path $root/tmp; fastcgi_temp_path $root/tmp;
    uwsgi_temp_path $root/tmp; scgi_temp_path $root/tmp;
    default_type application/json;
    server { listen 127.0.0.1:18080; root $root; }
}
CONF
    [ "$(id -u)" -eq 0 ] && chown -R nobody "$root"
    as_user /usr/sbin/nginx -c "$root/nginx.conf" -p "$root" &
    local started=$!
    pids+=("$started")
    for _ in $(seq 100); do curl -fs -o /dev/null http://127.0.0.1:18080/api/scores && break; sleep 0.1; done
    local master
    master=$(cat "$root/nginx.pid")
    pids+=("$master")
    tf_wrk http://127.0.0.1:18080/api/scores
    kill "$master" 2>/dev/null || true
    wait "$started" 2>/dev/null || true
}

# The store's own tables filled: COUNT games of 5,000 players, 0 to 60
# waves, a tenth of them today's game (SEED) played today, the rest over the
# 100 days before on 1,000 other seeds; each marked as replayed without an
# identity (acts -1), so that no replay of them in the background runs
# beside the figures. One player (p0) plays one game in a hundred, so that
# a player's table fills a page at both sizes.
tf_fill_sql() { # BACKEND COUNT SEED TODAY
    local backend=$1 count=$2 seed=$3 today=$4
    if [ "$backend" = sqlite ]; then
        cat <<SQL
BEGIN;
WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < 5000)
INSERT INTO players (name, token_hash) SELECT 'p' || i, 't' FROM s;
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $count)
INSERT INTO games (name, waves, seed, day, submitted, game_hash, recording, acts)
SELECT CASE WHEN i % 100 = 1 THEN 'p0' ELSE 'p' || (1 + i % 5000) END, (i * 7919) % 61, CASE WHEN i % 10 = 0 THEN $seed ELSE i % 1000 END, d,
       d || 'T' || printf('%02d:%02d:%02d', (i / 3600) % 24, (i / 60) % 60, i % 60) || 'Z', 'fill' || i, X'78', -1
FROM (SELECT i, CASE WHEN i % 10 = 0 THEN '$today' ELSE date('$today', '-' || (1 + i % 100) || ' days') END AS d
      FROM s);
COMMIT;
SQL
    else
        cat <<SQL
BEGIN;
INSERT INTO players (name, token_hash) SELECT 'p' || i, 't' FROM generate_series(0, 5000) AS i;
-- The counts the trigger keeps, made at once for all the rows, as the
-- schema's own step makes them for the games it finds.
ALTER TABLE games DISABLE TRIGGER games_counted;
INSERT INTO games (name, waves, seed, day, submitted, game_hash, recording, acts)
SELECT CASE WHEN i % 100 = 1 THEN 'p0' ELSE 'p' || (1 + i % 5000) END, (i * 7919) % 61, CASE WHEN i % 10 = 0 THEN $seed ELSE i % 1000 END, d,
       d || 'T' || lpad(((i / 3600) % 24)::text, 2, '0') || ':' || lpad(((i / 60) % 60)::text, 2, '0') || ':'
       || lpad((i % 60)::text, 2, '0') || 'Z', 'fill' || i, 'x'::bytea, -1
FROM (SELECT i, CASE WHEN i % 10 = 0 THEN '$today' ELSE (DATE '$today' - (1 + i % 100)::int)::text END AS d
      FROM generate_series(1::bigint, $count) AS i) AS t;
ALTER TABLE games ENABLE TRIGGER games_counted;
DELETE FROM wave_counts;
DELETE FROM wave_day_counts;
INSERT INTO wave_counts SELECT waves, count(*) FROM games GROUP BY waves;
INSERT INTO wave_day_counts SELECT waves, day, count(*) FROM games GROUP BY waves, day;
COMMIT;
-- What autovacuum does a while after so many rows come: the statistics the
-- planner reads, and the pages marked all-visible. A server that has run
-- for a while has both; measured before, the reads would share the machine
-- with autovacuum's own pass over the table.
VACUUM (ANALYZE) games;
ANALYZE;
SQL
    fi
}

tf_sql() { # BACKEND DATABASE: runs standard input
    if [ "$1" = sqlite ]; then as_user sqlite3 -batch "$2"; else as_user psql -qAt -v ON_ERROR_STOP=1 "$2"; fi
}

tf_measure() { # BACKEND SIZE: writes "NAME VALUE" lines to $work/fig-BACKEND-SIZE
    local backend=$1 size=$2 db out=$work/fig-$1-$2
    if [ "$backend" = sqlite ]; then
        db=$work/t$size.sqlite
    else
        local pg
        pg=$(cat "$work/pg.url")
        echo "CREATE DATABASE t$size" | tf_sql postgresql "$pg" >/dev/null
        db=${pg/\/postgres\?//t$size?}
    fi
    tf_start_server "t-$backend-$size" "$db"
    local today seed
    today=$(date -u +%F)
    seed=$(curl -fsS "${tf_url}api/daily" | sed 's/.*"seed":\([0-9]*\).*/\1/')
    local began=$SECONDS
    tf_fill_sql "$backend" "$size" "$seed" "$today" | tf_sql "$backend" "$db" >/dev/null
    echo "fill $((SECONDS - began))" >"$out"
    # Keys deep in the tables, found once here with a scan no request makes.
    local mid daymid
    mid=$(echo "SELECT waves || ',' || submitted || ',' || id FROM games ORDER BY waves DESC, submitted, id
                LIMIT 1 OFFSET $((size / 2));" | tf_sql "$backend" "$db")
    daymid=$(echo "SELECT waves || ',' || submitted || ',' || id FROM games WHERE seed = $seed AND day = '$today'
                   ORDER BY waves DESC, submitted, id LIMIT 1 OFFSET $((size / 20));" | tf_sql "$backend" "$db")
    local reads=(
        "page-1 api/scores"
        "page-20 api/scores?page=20"
        "deep-page api/scores?after=$mid"
        "day-page-1 api/scores?day=$today"
        "day-deep-page api/scores?day=$today&after=$daymid"
        "seed-page-1 api/scores?seed=7"
        "player api/players/p7"
        # The two before answer 9 and 2 games at 10,000, 50 at 1,000,000;
        # these two a page at both sizes.
        "today-seed-page-1 api/scores?seed=$seed"
        "player-p0 api/players/p0"
    )
    local r
    for r in "${reads[@]}"; do
        echo "${r%% *} $(tf_wrk "$tf_url${r#* }")" >>"$out"
    done
    curl -fsS -o "$work/page-1.json" "${tf_url}api/scores"
    echo "nginx $(tf_nginx "$work/page-1.json")" >>"$out"
    # Uploads, one at a time: each a game of its own.
    local token=0123456789abcdef0123456789abcdef total=0 n t
    for n in $(seq 2000 2019); do
        t=$(printf 'seed 5\nend %s quit\n' "$((n + size))" | curl -sS -o /dev/null -w '%{time_total}' \
            -H "Authorization: Bearer $token" --data-binary @- "${tf_url}api/games?name=bench")
        total=$(awk -v a="$total" -v b="$t" 'BEGIN { print a + b }')
    done
    echo "upload-ms $(awk -v t="$total" 'BEGIN { printf "%.2f", 1000 * t / 20 }')" >>"$out"
    # The first page while two clients upload without a pause...
    local up=()
    tf_uploader() {
        local k=$1
        while :; do
            k=$((k + 2))
            printf 'seed 6\nend %s quit\n' "$k" | curl -sS -o /dev/null -H "Authorization: Bearer $token" \
                --data-binary @- "${tf_url}api/games?name=bench" || true
        done
    }
    tf_uploader $((size + 100000)) & up+=($!)
    tf_uploader $((size + 100001)) & up+=($!)
    echo "page-1-while-uploads $(tf_wrk "${tf_url}api/scores")" >>"$out"
    kill "${up[@]}" 2>/dev/null || true
    wait "${up[@]}" 2>/dev/null || true
    # ...and while five read deep pages.
    wrk -t1 -c5 -d7s "${tf_url}api/scores?after=$mid" >/dev/null &
    local deep=$!
    sleep 1
    echo "page-1-while-deep-reads $(tf_wrk "${tf_url}api/scores")" >>"$out"
    wait "$deep" || true
    tf_stop_server
}

table_figures() {
    ulimit -n 8192
    local backends=(sqlite)
    if [ "$postgresql" = 1 ]; then
        "$top/tests/server/postgres_cluster.sh" start "$work/pg.url" >/dev/null
        [ -s "$work/pg.url" ] || { echo "server-figures: no PostgreSQL 15 here" >&2; return 1; }
        backends+=(postgresql)
    fi
    local backend
    for backend in "${backends[@]}"; do
        echo "== tables of 10,000 and 1,000,000 games on $backend (wrk -t2 -c50 -d5s each) =="
        tf_measure "$backend" 10000
        tf_measure "$backend" 1000000
        awk -v small="$work/fig-$backend-10000" -v large="$work/fig-$backend-1000000" '
            BEGIN {
                while ((getline line < small) > 0) { split(line, f, " "); a[f[1]] = f[2]; order[++n] = f[1] }
                while ((getline line < large) > 0) { split(line, f, " "); b[f[1]] = f[2] }
                printf "%-26s %12s %12s %10s %12s %12s\n", "", "10,000", "1,000,000", "1M / 10k", "vs nginx 10k", "vs nginx 1M"
                for (i = 1; i <= n; ++i) {
                    k = order[i]
                    if (k == "fill") { printf "%-26s %11ss %11ss\n", "filled in", a[k], b[k]; continue }
                    unit = k == "upload-ms" ? " ms" : "/s"
                    vs1 = vs2 = ""
                    if (k != "upload-ms" && k != "nginx") {
                        vs1 = sprintf("%.2fx", a[k] / a["nginx"]); vs2 = sprintf("%.2fx", b[k] / b["nginx"])
                    }
                    printf "%-26s %12s %12s %9.2fx %12s %12s\n", k, a[k] unit, b[k] unit, b[k] / a[k], vs1, vs2
                }
                printf "%-26s %12.2fx %12.2fx\n", "page-1 while uploads", a["page-1-while-uploads"] / a["page-1"],
                    b["page-1-while-uploads"] / b["page-1"]
                printf "%-26s %12.2fx %12.2fx\n", "page-1 while deep reads", a["page-1-while-deep-reads"] / a["page-1"],
                    b["page-1-while-deep-reads"] / b["page-1"]
            }'
    done
}
