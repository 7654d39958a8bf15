#!/usr/bin/env bash
# Games shared as they are played, with the real programs: tenlanes --share
# in a terminal (tmux) sends the game to the real tenlanes-server on
# 127.0.0.1, and tenlanes --watch in another terminal (and the page, in
# headless Chromium) watches it there. One case a run, so that CTest runs
# them side by side (they mostly wait):
#   watched           a game with a unit bought and placed, past a check line,
#                     watched at once by tenlanes --watch and by the page: their
#                     last pictures are the player's, they show the end notice,
#                     and the game the server keeps replays in tenlanes-sim to
#                     the player's last picture
#   network-cut       shared through a TCP proxy that is stopped and started
#                     again on the same port: the game never waits, and the
#                     server holds every line of the recording, byte for byte
#   late-spectator    tenlanes --watch (and the page) started once the player
#                     has made a thousand reads catches up, then shows the
#                     player's picture; the player's pause panel and help say
#                     at 80 x 25 where the game is watched
#   server-restarted  the server ended (SIGTERM, then SIGKILL) and started again
#                     on its port and database: the sharing goes on, nothing is
#                     lost, and a spectator started before sees the game's end
#   two-servers       shared to one process on PostgreSQL, watched through
#                     another: the same last picture; the wave the player's
#                     game is on, as the sharer says it, listed and streamed
#                     by the other as the game clears its first wave
#   player-status     what the player does (placing a unit, paused, the help)
#                     is said on the bottom row of every spectator (tenlanes
#                     --watch and the page) as the player does it, and on the
#                     hint line where there is one (a terminal of 26 rows, the
#                     page's status line), and gone when the player plays on;
#                     the recording holds nothing of it, and is the server's
#                     byte for byte
#   player-away       the player away (the window's focus taken by another,
#                     under Xvfb; the page's tab behind another, in headless
#                     Chromium) is said to a spectator in tmux, and the pause
#                     panel once the player is back, until the player goes on
#   live.sh CASE TENLANES RUN_AND_REPORT TENLANES_SERVER TENLANES_SIM [PAGE]
# PAGE, the page's folder (build/web), brings the page in as a spectator
# (watched, late-spectator, player-status, player-away); NODE names node, for the proxy and the page
# (default: node).
case_name=$1
game=$2
reporter=$3
server=$4
sim=$5
page=${6:-}
node=${NODE:-node}
tests=$(cd "$(dirname "$0")/.." && pwd)
source "$tests/server/lib.sh"
source "$tests/terminal/lib.sh"
source "$tests/terminal/pictures.sh"
trap 'tmux_ kill-server 2>/dev/null; rm -f "$socket_file"; cleanup' EXIT

end_notice="End of the recording: any key closes it."

# ---- The programs ----------------------------------------------------------

# start_player CASE SERVER_URL: the game of seed 7 in an 80 x 25 terminal,
# shared to the server and recorded in $work/CASE.keys.
start_player() {
    mkdir -p "$work/$1/config"
    start_case "$1" 80 25 -- env TERM=xterm-256color XDG_CONFIG_HOME="$work/$1/config" \
        "$game" --terminal --seed 7 --record "$work/$1.keys" --share --server "$2" --name Ann
    wait_for "$1" "Lives : 30"
}
# start_watcher CASE ADDRESS: tenlanes --watch in an 80 x 25 terminal.
start_watcher() { start_case "$1" 80 25 -- env TERM=xterm-256color "$game" --terminal --watch "$2"; }
# start_page CASE ADDRESS: the page in headless Chromium (its findings in
# $work/CASE, its process in ${page_pid[CASE]}).
declare -A page_pid
start_page() {
    mkdir -p "$work/$1"
    "$node" "$tests/web/watch_live_game.mjs" "$2" "$work/$1" >"$work/$1/log" 2>&1 &
    page_pid[$1]=$!
    pids+=($!)
}

# live_game BASE: the game the server is being sent, in $live (its ID), and
# what it holds of it in $live_lines and $live_reads; false while there is
# none.
live_game() {
    get "$1" api/live
    live=$(sed -n 's/^\[{"game":"\([0-9a-f]\{16\}\)".*/\1/p' <<<"$body")
    live_lines=$(json_field "$body" lines)
    live_reads=$(json_field "$body" reads)
    [ -n "$live" ]
}
# holds_every_line BASE FILE: the server holds as many lines of the live game
# as the recording has.
holds_every_line() { live_game "$1" && [ "$live_lines" = "$(wc -l <"$2")" ]; }
reads_past() { live_game "$1" && [ "$live_reads" -gt "$2" ]; }

# fast CASE: the tick's sleep down to 5 ms, so that a thousand ticks take
# five seconds.
fast() { press "$1" + + + + + + + + + + + + + && wait_for "$1" "Speed: 5 "; }
# buy_unit CASE: the first unit bought and placed on row 3.
buy_unit() {
    press "$1" Enter && wait_for "$1" "Gold : 500" && wait_row "$1" 2 "*-X" &&
        press "$1" Down && wait_row "$1" 3 "* X" &&
        press "$1" Right && wait_row "$1" 3 "* [X" &&
        press "$1" Enter && wait_row "$1" 3 "* [W" && wait_row "$1" 2 "*-|"
}
countdown() { screen "$1" | sed -n 's/.*#Next Wave : \([0-9]*\) *#.*/\1/p'; }
countdown_below() { local now; now=$(countdown "$1"); [ -n "$now" ] && [ "$now" -lt "$2" ]; }
has_line() { grep -q "$2" "$1" 2>/dev/null; }
changed() { ! screen_is "$1" "$2"; }

# printed CASE: what the program printed once it gave the terminal back.
printed() { after_screen_restored "$1" | grep -v '^PANE-DONE$' | sed '/^$/d'; }

# quit_player CASE: q, and the run's end; its last picture in $player_last,
# the stored game's path (from the closing line) in $stored, its recording
# in $work/CASE.stored.
quit_player() {
    press "$1" q
    wait_ended "$1" && check_status "$1" "exit 0" || return 1
    player_last=$(last_picture "$1") || return 1
    local closing
    closing=$(printed "$1" | tr -d '\n')
    stored=$(sed -n 's/.*watch it at http:\/\/127\.0\.0\.1:[0-9]*\/\(games\/[0-9]*\)$/\1/p' <<<"$closing")
    [ -n "$stored" ] || { fail "$1" "the closing line names no stored game: $closing"; return 1; }
    curl -sSf -o "$work/$1.stored" "${url[main]}api/$stored/recording" || fail "$1" "GET api/$stored/recording failed"
}

# same_last_picture WATCHER: the player's last picture (quit_player's), as
# the watcher shows it under its end notice: rows 0 to 23 the same, the
# notice on row 24. The watcher then closes the notice, ends with status 0
# and says where the server keeps the game.
same_last_picture() {
    local watcher=$1 shown
    wait_for "$watcher" "$end_notice" || return 1
    shown=$(screen "$watcher")
    same_picture "$watcher" "the spectator's last picture (rows 0 to 23)" "$(head -n 24 <<<"$player_last")" \
        "$(head -n 24 <<<"$shown")"
    [ "$(sed -n 25p <<<"$shown")" = "$end_notice" ] || fail "$watcher" "no end notice on row 24"
    press "$watcher" x
    wait_ended "$watcher" && check_status "$watcher" "exit 0"
    [[ "$(printed "$watcher")" == "The game is kept at http://127.0.0.1:"*"/$stored" ]] ||
        fail "$watcher" "it does not say where the game is kept: $(printed "$watcher")"
}

# kept_whole PLAYER: the server keeps the player's recording's game, every
# line of it the game reads (and the header's first), byte for byte.
kept_whole() {
    awk -f "$(dirname "$0")/../server/kept_form.awk" "$work/$1.keys" | cmp -s - "$work/$1.stored" ||
        fail "$1" "the server's recording is not what it keeps of the player's"
}

# ---- The cases -------------------------------------------------------------

# sqlite_server: the server main on an SQLite file, with the page's files
# when the page watches too.
sqlite_server() {
    local site=()
    if [ -n "$page" ]; then
        mkdir "$work/site"
        cp "$page"/* "$work/site/"
        site=(--site "$work/site")
    fi
    private_folder "$work/db"
    start_server main --database "$work/db/games.sqlite" "${site[@]}"
}

# page_saw_the_end CASE: the page ended with the player's last picture under
# its end notice, the viewer's keys on its status line, where the server
# keeps the game under the picture, and no error of its scripts.
page_saw_the_end() {
    wait "${page_pid[$1]}" || fail "$1" "no end notice in the page: $(cat "$work/$1/problems" "$work/$1/log")"
    same_picture "$1" "the page's last picture" "$player_last" "$(cat "$work/$1/last")"
    [ "$(sed -n 25p "$work/$1/shown")" = "$end_notice" ] || fail "$1" "no end notice on row 24"
    [ "$(cat "$work/$1/status")" = "Space pause  + faster  - slower  q stop" ] ||
        fail "$1" "the status line is not the viewer's: $(cat "$work/$1/status")"
    grep -qx "The game has ended: the server keeps it at ${url[main]}$stored" "$work/$1/notices" ||
        fail "$1" "it does not say where the game is kept: $(cat "$work/$1/notices")"
    [ ! -s "$work/$1/problems" ] || fail "$1" "the page's scripts failed: $(cat "$work/$1/problems")"
}

watched() {
    sqlite_server
    start_player player "${url[main]%/}"
    poll 60 live_game "${url[main]}" || { fail player "the server never started the game"; return; }
    local address="${url[main]}live/$live"
    start_watcher watcher "$address"
    [ -n "$page" ] && start_page page "$address"
    wait_for watcher "Lives : 30" || return
    [ -z "$page" ] || poll 120 test -e "$work/page/watching" ||
        fail page "the page never showed the game: $(cat "$work/page/log")"
    buy_unit player && fast player || return
    poll 60 has_line "$work/player.keys" '^check 1000 ' || { fail player "no check line at tick 1000"; return; }
    quit_player player || return
    same_last_picture watcher
    kept_whole player
    # The game the server keeps replays to the player's last picture.
    sim_screens "$work/replay" --keys "$work/player.stored" ||
        fail player "tenlanes-sim could not replay the stored game"
    same_picture player "the stored game's last picture" "$player_last" "$(last_sim_screen "$work/replay")"
    [ -z "$page" ] || page_saw_the_end page
}

# A TCP proxy on 127.0.0.1: `proxy PORT TARGET_PORT`, PORT 0 for a free one.
# It says where it listens, then "connection" for each connection it takes.
cat >"$work/proxy.mjs" <<'EOF_PROXY'
import net from 'node:net';
const [port, target] = process.argv.slice(2).map(Number);
const proxy = net.createServer((client) => {
  console.log('connection');
  const upstream = net.connect(target, '127.0.0.1');
  const close = () => { client.destroy(); upstream.destroy(); };
  for (const end of [client, upstream]) end.on('error', close).on('close', close);
  client.pipe(upstream).pipe(client);
});
proxy.listen(port, '127.0.0.1', () => console.log(`proxy listening on ${proxy.address().port}`));
EOF_PROXY
# start_proxy NAME PORT: the proxy to the server main; its port in $proxy_port.
start_proxy() {
    local target=${url[main]#http://127.0.0.1:}
    "$node" "$work/proxy.mjs" "$2" "${target%/}" >"$work/$1.out" 2>&1 &
    proxy_pid=$!
    pids+=($!)
    wait_for_line "$work/$1.out" '^proxy listening on ' || { fail "$1" "the proxy did not start"; return 1; }
    proxy_port=$(sed -n 's/^proxy listening on //p' "$work/$1.out")
}

network_cut() {
    sqlite_server
    start_proxy proxy 0 || return
    start_player player "http://127.0.0.1:$proxy_port"
    poll 60 holds_every_line "${url[main]}" "$work/player.keys" || { fail player "the server never got the game"; return; }
    local before
    before=$(countdown player)
    kill "$proxy_pid"
    wait "$proxy_pid" 2>/dev/null
    # The game goes on without the network, and a unit bought meanwhile
    # waits to be sent.
    poll 60 countdown_below player $((before - 20)) || fail player "the game waited for the network"
    buy_unit player || return
    poll 60 countdown_below player $((before - 40)) || fail player "the game waited for the network"
    live_game "${url[main]}" && [ "$live_lines" -lt "$(wc -l <"$work/player.keys")" ] ||
        fail player "the server got lines with the proxy stopped"
    start_proxy proxy-again "$proxy_port" || return
    wait_for_line "$work/proxy-again.out" '^connection$' || fail player "the game's lines never came back"
    poll 60 holds_every_line "${url[main]}" "$work/player.keys" || fail player "the server did not get every line"
    fast player && wait_for player "Wave Started!" || return
    quit_player player && kept_whole player
}

late_spectator() {
    sqlite_server
    start_player player "${url[main]%/}"
    fast player || return
    poll 60 has_line "$work/player.keys" '^check 1000 ' || { fail player "no check line at tick 1000"; return; }
    # The player holds the game: the spectator that comes now catches up,
    # then stands where the player stands.
    press player p && wait_for player "Paused" || return
    poll 60 live_game "${url[main]}" || { fail player "the server never started the game"; return; }
    # At 80 x 25 there is no hint line: the bottom row under the pause panel,
    # and the help's second page, say where the game is watched.
    local address="${url[main]}live/$live"
    wait_row player 24 "Watch this game as it is played at $address"
    press player '?' && wait_for player "Ten Lanes: help, 1 of 2" && press player Right &&
        wait_for player "This game is shared as it is played: anyone can watch it at" &&
        wait_for player "#$address " && press player x && wait_for player "Paused" || return
    start_watcher watcher "$address"
    [ -n "$page" ] && start_page page "$address"
    # The spectator stands where the player stands: the picture outside the
    # pause panel, but for the bottom row, which is the player's own.
    local paused
    paused=$(screen player | head -n 24 | outside_pause_panel)
    same_outside_panel() { [ "$(screen watcher | head -n 24 | outside_pause_panel)" = "$paused" ]; }
    poll 60 same_outside_panel ||
        same_picture watcher "the spectator's picture (outside the pause panel)" "$paused" \
            "$(screen watcher | head -n 24 | outside_pause_panel)"
    grep -q "catching up" "$work/watcher/output" || fail watcher "it never showed that it was catching up"
    [ -z "$page" ] || poll 120 test -e "$work/page/watching" ||
        fail page "the page never showed the game: $(cat "$work/page/log")"
    press player p && wait_gone player "Paused" || return
    quit_player player || return
    same_last_picture watcher
    kept_whole player
    [ -z "$page" ] || page_saw_the_end page
}

server_restarted() {
    sqlite_server
    local server_pid=${pids[-1]} port=${url[main]#http://127.0.0.1:}
    port=${port%/}
    start_player player "${url[main]%/}"
    poll 60 live_game "${url[main]}" || { fail player "the server never started the game"; return; }
    start_watcher watcher "${url[main]}live/$live"
    wait_for watcher "Lives : 30" && fast player || return
    local signal shown reads
    for signal in TERM KILL; do
        live_game "${url[main]}"
        reads=$live_reads
        kill -"$signal" "$server_pid"
        wait "$server_pid" 2>/dev/null
        # The game goes on with its server gone.
        shown=$(screen player)
        poll 60 changed player "$shown" || fail player "the game stood still with its server gone (SIG$signal)"
        start_server "again-$signal" --database "$work/db/games.sqlite" --listen "127.0.0.1:$port"
        server_pid=${pids[-1]}
        poll 60 reads_past "${url[main]}" "$reads" || fail player "the sharing did not go on after SIG$signal"
    done
    poll 60 has_line "$work/player.keys" '^check 1000 ' || { fail player "no check line at tick 1000"; return; }
    poll 60 holds_every_line "${url[main]}" "$work/player.keys" || fail player "the server did not get every line"
    quit_player player || return
    same_last_picture watcher
    kept_whole player
}

two_servers() {
    start_postgres
    launch_server main --database "$pg_url"
    launch_server other --database "$pg_url"
    await_server main
    await_server other
    start_player player "${url[main]%/}"
    # The other process knows the game from the database.
    poll 60 live_game "${url[other]}" || { fail player "the other server never heard of the game"; return; }
    start_watcher watcher "${url[other]}live/$live"
    watch "${url[other]}" "$live" stream
    wait_for watcher "Lives : 30" && fast player && wait_for player "Wave Started!" || return
    # The game clears its first wave (seed 7 does, unhelped, by tick 1000).
    poll 120 listed_at_wave "${url[other]}" 2 || fail player "the other server never listed wave 2: $body"
    [[ $(streamed_waves stream) == "1 2"* ]] || fail stream "the waves streamed: $(streamed_waves stream)"
    quit_player player || return
    same_last_picture watcher
}
# listed_at_wave BASE N: the game being played is listed at wave N.
listed_at_wave() { get "$1" api/live; [ "$(json_field "$body" waves)" = "$2" ]; }
# streamed_waves NAME: the waves the spectator's stream has said, in order.
streamed_waves() { awk '$0 == "event: wave" {getline; sub(/^data: /, ""); print}' "$work/$1.sse" | paste -sd ' '; }

# told TEXT: the spectator's bottom row says TEXT, and the tall one's hint
# line says it after the viewer's keys (the page: its bottom row and its
# status line have said so since the last look, in $work/page/bottoms and
# $work/page/statuses).
viewer_keys="Space pause  + faster  - slower  q stop"
told_in_terminal() { wait_row "$1" 24 "$2"; }
hint_is() { [ "$(screen "$1" | sed -n 26p)" = "$2" ]; }
told_on_hint() { poll 60 hint_is "$1" "$2" || fail "$1" "its hint line never said: $2 ($(screen "$1" | sed -n 26p))"; }
page_said() { [ "$(sed -n "$(($3 + 1)),\$p" "$work/page/$1" 2>/dev/null | grep -cxF "$2")" -gt 0 ]; }
page_saw() {
    poll 60 page_said bottoms "$1" "$page_seen" ||
        { fail page "its bottom row never said: $1 ($(cat "$work/page/bottoms"))"; return 1; }
    poll 60 page_said statuses "$2" "$page_statuses_seen" ||
        { fail page "its status line never said: $2 ($(cat "$work/page/statuses"))"; return 1; }
    page_seen=$(wc -l <"$work/page/bottoms")
    page_statuses_seen=$(wc -l <"$work/page/statuses")
}
told() {
    told_in_terminal watcher "$1" || return 1
    told_on_hint tall "$viewer_keys  $1" || return 1
    [ -z "$page" ] && return 0
    page_saw "$1" "$viewer_keys  $1"
}
untold() {
    wait_gone watcher "$1" || return 1
    told_on_hint tall "$viewer_keys" || return 1
    [ -z "$page" ] && return 0
    page_gone() { [ "$(tail -n 1 "$work/page/bottoms")" != "$1" ] && [ "$(tail -n 1 "$work/page/statuses")" = "$viewer_keys" ]; }
    poll 60 page_gone "$1" || { fail page "its bottom row or status line still says: $1"; return 1; }
    page_seen=$(wc -l <"$work/page/bottoms")
    page_statuses_seen=$(wc -l <"$work/page/statuses")
}

player_status() {
    sqlite_server
    start_player player "${url[main]%/}"
    poll 60 live_game "${url[main]}" || { fail player "the server never started the game"; return; }
    local address="${url[main]}live/$live"
    start_watcher watcher "$address"
    # A terminal a row taller: the hint line under the picture.
    start_case tall 80 26 -- env TERM=xterm-256color "$game" --terminal --watch "$address"
    [ -n "$page" ] && start_page page "$address"
    page_seen=0
    page_statuses_seen=0
    wait_for watcher "Lives : 30" && wait_for tall "Lives : 30" && told_on_hint tall "$viewer_keys" || return
    [ -z "$page" ] || poll 120 test -e "$work/page/watching" ||
        { fail page "the page never showed the game: $(cat "$work/page/log")"; return; }
    local placing="The player is placing a unit." paused="The player has paused the game."
    local help="The player is reading the help."
    press player Enter && wait_for player "Gold : 500" && wait_row player 2 "*-X" && told "$placing" || return
    press player Down && wait_row player 3 "* X" && press player Right && wait_row player 3 "* [X" &&
        press player Enter && wait_row player 3 "* [W" && untold "$placing" || return
    press player p && wait_for player "Paused" && told "$paused" || return
    press player '?' && wait_for player "Ten Lanes: help, 1 of 2" && told "$help" || return
    press player x && wait_for player "Paused" && told "$paused" || return
    press player p && wait_gone player "Paused" && untold "$paused" || return
    # A game with a score, so that the server keeps it.
    fast player && wait_for player "Wave Started!" && quit_player player || return
    same_last_picture watcher
    kept_whole player
    # Only the recording's own lines: its header, the seed, keys, checks, the end.
    local other
    other=$(grep -cvE '^(# .*|seed [0-9]+|[0-9]+ [0-9]+|check [0-9]+ [0-9a-f]+|end .*)$' "$work/player.keys")
    [ "$other" -eq 0 ] || fail player "the recording holds $other lines that are not a recording's"
    [ -z "$page" ] || page_saw_the_end page
}

# away_seen_by WATCHER: the spectator in tmux (80 x 26) says the player is
# away, on its bottom row and its hint line.
away="The player is away: the game is held."
paused="The player has paused the game."
told_in_tall() { told_in_terminal "$1" "$2" && told_on_hint "$1" "$viewer_keys  $2"; }

# The window, under an Xvfb of its own: its focus given to the root window
# (no window manager: nothing else takes it) and back, then p.
window_away() {
    local keep_work=$work
    eval "$(declare -f cleanup | sed '1s/^cleanup/server_cleanup/')"
    source "$tests/window/xvfb_lib.sh"
    rmdir "$work"
    work=$keep_work
    cleanup() { stop_xvfb; server_cleanup; }
    trap 'tmux_ kill-server 2>/dev/null; rm -f "$socket_file"; cleanup' EXIT
    start_xvfb || { fail window "no Xvfb"; return 1; }
    mkdir -p "$work/window/config"
    XDG_CONFIG_HOME="$work/window/config" "$game" --window --seed 7 --record "$work/window.keys" --share \
        --server "${url[main]%/}" --name Ann >"$work/window/out" 2>&1 &
    pids+=($!)
    window_id() { xdotool search --name '^Ten Lanes' 2>/dev/null | head -n1; }
    poll 60 live_game "${url[main]}" && poll 60 test -n "$(window_id)" ||
        { fail window "the window never shared its game: $(cat "$work/window/out")"; return 1; }
    local id root
    id=$(window_id)
    root=$(xdotool search --maxdepth 0 --name '')  # the root window alone
    xdotool windowfocus --sync "$id"
    start_case watch-window 80 26 -- env TERM=xterm-256color "$game" --terminal --watch "${url[main]}live/$live"
    wait_for watch-window "Lives : 30" && told_on_hint watch-window "$viewer_keys" || return 1
    xdotool windowfocus --sync "$root"
    told_in_tall watch-window "$away" || return 1
    xdotool windowfocus --sync "$id"
    told_in_tall watch-window "$paused" || return 1
    xdotool key p
    wait_gone watch-window "$paused" && told_on_hint watch-window "$viewer_keys"
}

# The page in headless Chromium: its tab behind another tab, and in front
# again, then p.
page_away() {
    "$node" "$tests/web/share_and_hide.mjs" "${url[main]}" "$work/page-player" >"$work/page-player.log" 2>&1 &
    local pid=$!
    pids+=($pid)
    poll 120 test -s "$work/page-player/address" ||
        { fail page "the page never shared its game: $(cat "$work/page-player.log" "$work/page-player/problems" 2>/dev/null)"; return 1; }
    start_case watch-page 80 26 -- env TERM=xterm-256color "$game" --terminal --watch "$(cat "$work/page-player/address")"
    wait_for watch-page "Lives : 30" && told_on_hint watch-page "$viewer_keys" || return 1
    local step
    for step in hide:hidden:"$away" show:shown:"$paused"; do
        touch "$work/page-player/${step%%:*}"
        step=${step#*:}
        poll 60 test -e "$work/page-player/${step%%:*}" || { fail page "it never did: $step"; return 1; }
        told_in_tall watch-page "${step#*:}" || return 1
    done
    touch "$work/page-player/go-on"
    wait_gone watch-page "$paused" && told_on_hint watch-page "$viewer_keys" || return 1
    touch "$work/page-player/done"
    wait "$pid" || fail page "the page failed: $(cat "$work/page-player.log" "$work/page-player/problems")"
    [ ! -s "$work/page-player/problems" ] || fail page "the page's scripts failed: $(cat "$work/page-player/problems")"
}

player_away() {
    sqlite_server
    window_away
    [ -z "$page" ] || page_away
}

case "$case_name" in
    watched) watched ;;
    network-cut) network_cut ;;
    late-spectator) late_spectator ;;
    server-restarted) server_restarted ;;
    two-servers) two_servers ;;
    player-status) player_status ;;
    player-away) player_away ;;
    *) echo "live.sh: no case \"$case_name\"" >&2; exit 2 ;;
esac
finish
