#!/usr/bin/env bash
# Whose a game is, on the real tenlanes-server with curl as its players, on
# one store (sqlite or postgresql): a table of hostile uploads of another's
# game (a key the game ignores, comments, CR LF, check lines dropped or
# added, the end moved or dropped, a continuation) and the owner's own
# continuation, each checked in the tables afterwards (who owns the entry,
# how many there are); a recording padded with comments, checked in what
# is kept and in the database's size; a game shared while it is played,
# its lines sent by a spectator during and after it (a copy sent while its
# end waits for its replay is given back to it: store_contract_test.cpp); and a database of the
# schema before games played, opened by this server: its entries and places
# kept, its games given their games played in the background.
#   games_test.sh TENLANES_SERVER RECORDINGS sqlite|postgresql
server=$1
recordings=$2
backend=$3
source "$(dirname "$0")/lib.sh"

open_store "$backend"
start_server main --database "$database" --uploads-per-minute 0 --live-posts-per-minute 0
base=${url[main]}
walls=$recordings/walls.keys

# The database's size in bytes: the SQLite file and its log, or PostgreSQL's games.
database_bytes() {
    if [ "$backend" = sqlite ]; then
        cat "$database" "$database-wal" 2>/dev/null | wc -c
    else
        psql -Atq "$pg_url" -c "SELECT pg_total_relation_size('games')"
    fi
}
# owner_of GAME: the name its entry stands under.
owner_of() { get "$base" "api/games/$1"; json_field "$body" name; }

upload "$base" ann "$token_a" "$walls"
[ "$status" = 201 ] || fail "ann's game" "$status $body"
ann_game=$(json_field "$body" game)
ann_waves=$(json_field "$body" waves)

echo "== another's game sent again, changed around its game =="
end_read=$(sed -n 's/^end \([0-9]*\) .*/\1/p' "$walls")
sed "/^seed /a 31 999999" "$walls" >"$work/ignored-key.keys"
sed "/^seed /a 31 10\\
32 11" "$walls" | grep -v '^check ' >"$work/speed.keys"
{ head -2 "$walls"; for ((i = 0; i < 2000; i++)); do echo "# $(printf '%0100d' "$i")"; done; tail -n +3 "$walls"; } \
    >"$work/comments.keys"
sed 's/$/\r/' "$walls" >"$work/crlf.keys"
grep -v '^check ' "$walls" >"$work/no-checks.keys"
sed "s/^end $end_read /end $((end_read + 40)) /" "$walls" >"$work/end-later.keys"
grep -v '^end ' "$walls" >"$work/no-end.keys"
while IFS='|' read -r case file; do
    upload "$base" bob "$token_b" "$work/$file"
    [ "$status" = 200 ] || fail "$case" "status $status, not 200: $body"
    [ "$(json_field "$body" game)" = "$ann_game" ] || fail "$case" "not ann's entry: $body"
    [ "$(owner_of "$ann_game")" = ann ] || fail "$case" "the entry is $(owner_of "$ann_game")'s"
    [ "$(games_in_table "$base")" = 1 ] || fail "$case" "$(games_in_table "$base") entries"
done <<EOF_CASES
a key the game ignores|ignored-key.keys
keys for the speed|speed.keys
comment lines|comments.keys
CR LF line ends|crlf.keys
check lines dropped|no-checks.keys
the end moved later|end-later.keys
the end dropped|no-end.keys
EOF_CASES
# Check lines added: the game stored without them first.
grep -v '^check ' "$recordings/lost-twice.keys" >"$work/lost-no-checks.keys"
upload "$base" dan "$token_b" "$work/lost-no-checks.keys"
[ "$status" = 201 ] || fail "dan's game" "$status $body"
dan_game=$(json_field "$body" game)
upload "$base" ann "$token_a" "$recordings/lost-twice.keys"
[ "$status" = 200 ] && [ "$(json_field "$body" game)" = "$dan_game" ] || fail "check lines added" "$status $body"
[ "$(owner_of "$dan_game")" = dan ] || fail "check lines added" "the entry is $(owner_of "$dan_game")'s"

echo "== a continuation: refused as another's, the owner's own takes its entry =="
# As --resume goes on: the keys up to the quit key, then more.
last_key=$(grep -E '^[0-9]+ ' "$walls" | tail -1 | cut -d' ' -f1)
{ grep -vE "^(end |$last_key )" "$walls"
  printf '%s 6\n%s 2\n%s 6\nend %s quit\n' $((last_key + 3)) $((last_key + 6)) $((last_key + 9)) $((last_key + 60))
} >"$work/continued.keys"
upload "$base" bob "$token_b" "$work/continued.keys"
expect_error "another's continuation" 409 "continues game $ann_game, ann's"
[ "$(games_in_table "$base")" = 2 ] || fail "another's continuation" "$(games_in_table "$base") entries"
get "$base" "api/games/$ann_game/recording"
[ "$body" = "$(kept_form "$walls")" ] || fail "another's continuation" "ann's recording changed"
upload "$base" ann "$token_a" "$work/continued.keys"
[ "$status" = 200 ] && [ "$(json_field "$body" game)" = "$ann_game" ] || fail "one's own continuation" "$status $body"
[ "$(games_in_table "$base")" = 2 ] || fail "one's own continuation" "$(games_in_table "$base") entries"
get "$base" "api/games/$ann_game/recording"
[ "$body" = "$(kept_form "$work/continued.keys")" ] || fail "one's own continuation" "not the continuation's recording"
# The game it was is the beginning of the entry now: another's copy of it is refused.
upload "$base" bob "$token_b" "$walls"
expect_error "the game continued" 409 "begins as game $ann_game, ann's"
[ "$(games_in_table "$base")" = 2 ] || fail "the game continued" "$(games_in_table "$base") entries"

echo "== padding: what is kept is the game =="
before=$(database_bytes)
{ head -2 "$recordings/every-kind.keys"
  for ((i = 0; i < 80000; i++)); do echo "# padding $(printf '%090d' "$i")"; echo; done
  tail -n +3 "$recordings/every-kind.keys"; } >"$work/padded.keys"
[ "$(wc -c <"$work/padded.keys")" -gt $((7 << 20)) ] || fail "padded" "the file is smaller than meant"
upload "$base" carl "$token_b" "$work/padded.keys"
[ "$status" = 201 ] || fail "padded" "$status $body"
padded_game=$(json_field "$body" game)
get "$base" "api/games/$padded_game/recording"
[ "$body" = "$(kept_form "$recordings/every-kind.keys")" ] || fail "padded" "not the game's lines"
[ "${#body}" -lt 8192 ] || fail "padded" "${#body} bytes kept"
after=$(database_bytes)
[ $((after - before)) -lt $((512 << 10)) ] || fail "padded" "the database grew from $before to $after bytes"

echo "== a game shared while it is played, sent by a spectator during and after it =="
# Another game than ann's: a unit picked and put back before the first key.
token_c=00112233445566778899aabbccddeeff
sed "/^seed /a 2 6\\
3 2" "$walls" >"$work/shared.keys"
head -4 "$work/shared.keys" >"$work/start"
sed -n 5,60p "$work/shared.keys" >"$work/lines-5-60"
sed -n '61,$p' "$work/shared.keys" >"$work/lines-rest"
live_post "$base" "api/live?name=eve" "$token_c" "$work/start"
[ "$status" = 201 ] || fail "live start" "$status $body"
live=$(json_field "$body" game)
seen_read=$(grep -E '^[0-9]+ ' "$work/lines-5-60" | tail -1 | cut -d' ' -f1)
live_post "$base" "api/live/$live?from=5&reads=$seen_read" "$token_c" "$work/lines-5-60"
[ "$status" = 200 ] || fail "live lines" "$status $body"
# What a spectator has seen, with an end of its own, sent while it is played.
{ head -60 "$work/shared.keys"; echo "end $((seen_read + 3000)) quit"; } >"$work/seen.keys"
count=$(games_in_table "$base")
upload "$base" mallory "$token_b" "$work/seen.keys"
expect_error "spectator during" 409 "begins as the game eve is playing (/live/$live)"
[ "$(games_in_table "$base")" = "$count" ] || fail "spectator during" "$(games_in_table "$base") entries, not $count"
live_post "$base" "api/live/$live?from=61" "$token_c" "$work/lines-rest"
[ "$status" = 200 ] && [[ $body == *'"ended":true,"game":{"game":'* ]] || fail "live end" "$status $body"
seen_game=$(sed -n 's/.*"game":{"game":\([0-9]*\),.*/\1/p' <<<"$body")
[ "$(owner_of "$seen_game")" = eve ] || fail "live end" "the entry is $(owner_of "$seen_game")'s"
count=$((count + 1))
[ "$(games_in_table "$base")" = "$count" ] || fail "live end" "$(games_in_table "$base") entries, not $count"
upload "$base" mallory "$token_b" "$work/shared.keys"
[ "$status" = 200 ] && [ "$(json_field "$body" game)" = "$seen_game" ] || fail "spectator after" "$status $body"
[ "$(owner_of "$seen_game")" = eve ] || fail "spectator after" "the entry is $(owner_of "$seen_game")'s"
upload "$base" mallory "$token_b" "$work/seen.keys"
expect_error "spectator after, cut short" 409 "begins as game $seen_game, eve's"
[ "$(games_in_table "$base")" = "$count" ] || fail "spectator after" "$(games_in_table "$base") entries, not $count"

echo "== a database of the schema before games played =="
# sql_old SQL: runs SQL on the old database.
if [ "$backend" = sqlite ]; then
    old_database=$work/db/old.sqlite
    sql_old() { sqlite3 "$old_database" "$1"; }
    id_column="INTEGER PRIMARY KEY"
else
    psql -q "$pg_url" -c "CREATE DATABASE old" || fail "old" "no database"
    old_database="postgresql:///old?host=$work/pg&user=tenlanes"
    sql_old() { psql -Atq "$old_database" -c "$1"; }
    id_column="BIGSERIAL PRIMARY KEY"
fi
sed "/^seed /a 1 6\\
2 2" "$walls" >"$work/old.keys"
recording_text=$(sed "s/'/''/g" "$work/old.keys")
sql_old "CREATE TABLE players (name TEXT PRIMARY KEY, token_hash TEXT NOT NULL);
CREATE TABLE games (id $id_column, name TEXT NOT NULL REFERENCES players(name),
 waves INTEGER NOT NULL, seed BIGINT NOT NULL, day TEXT NOT NULL, submitted TEXT NOT NULL,
 game_hash TEXT NOT NULL UNIQUE, recording BYTEA NOT NULL);
CREATE INDEX games_by_rank ON games (waves DESC, submitted, id);
CREATE INDEX games_by_seed ON games (seed, waves DESC, submitted, id);
CREATE TABLE live_games (id TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL,
 seed BIGINT NOT NULL, started TEXT NOT NULL, started_at BIGINT NOT NULL, heard_at BIGINT NOT NULL,
 lines BIGINT NOT NULL, bytes BIGINT NOT NULL, reads BIGINT NOT NULL, last_check BIGINT NOT NULL,
 last_key_read BIGINT NOT NULL, state TEXT NOT NULL, ended_at BIGINT NOT NULL, stored_game BIGINT NOT NULL,
 refusal TEXT NOT NULL, answer TEXT NOT NULL);
CREATE TABLE live_lines (game TEXT NOT NULL REFERENCES live_games(id) ON DELETE CASCADE,
 number BIGINT NOT NULL, line TEXT NOT NULL, PRIMARY KEY (game, number));
INSERT INTO players VALUES ('old', 'x'), ('older', 'y');
INSERT INTO games (name, waves, seed, day, submitted, game_hash, recording) VALUES
 ('older', 9, 3, '2026-11-30', '2026-11-30T10:00:00Z', 'h0', 'seed 3'),
 ('old', 3, 77, '2026-12-01', '2026-12-01T10:00:00Z', 'h1', '$recording_text');" >/dev/null ||
    fail "old" "the old schema was not made"
if [ "$backend" = sqlite ]; then
    sql_old "PRAGMA user_version = 2" >/dev/null
else
    sql_old "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (2)" >/dev/null
fi
make_ours "$work/db" 2>/dev/null
start_server old --database "$old_database" --uploads-per-minute 0
get "${url[old]}" api/scores
[[ $body == '[{"game":1,"name":"older","waves":9,'*'},{"game":2,"name":"old","waves":3,'* ]] ||
    fail "old entries" "$body"
# Its games get their games played in the background (an idle game of seed 3 is one too).
for ((i = 0; i < 600; i++)); do
    [ "$(sql_old "SELECT count(*) FROM games WHERE identity IS NULL AND acts IS NULL")" = 0 ] && break
    sleep 0.1
done
[ "$(sql_old "SELECT count(*) FROM games WHERE identity IS NOT NULL")" = 2 ] ||
    fail "old games" "not replayed: $(sql_old "SELECT id, acts FROM games") $(cat "$work/old/err")"
sed "/^seed /a 31 999999" "$work/old.keys" | grep -v '^check ' >"$work/old-copy.keys"
upload "${url[old]}" bob "$token_b" "$work/old-copy.keys"
[ "$status" = 200 ] && [ "$(json_field "$body" game)" = 2 ] && [ "$(json_field "$body" place)" = 2 ] ||
    fail "old game copied" "$status $body"
finish
