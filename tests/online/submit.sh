#!/usr/bin/env bash
# tenlanes --submit against the real tenlanes-server on 127.0.0.1: a game
# played in a real terminal (tmux) and sent as its recording is accepted and
# placed in the table, with the waves the game itself said it lasted; sent
# again it is the same game, and so it is sent alone after a game quit at
# once, which has no score; a game the server refuses, and a name another
# player holds, give status 3 with the server's reason; no server, status 1.
#   submit.sh TENLANES RUN_AND_REPORT TENLANES_SERVER
game=$1
reporter=$2
server_program=$3
source "$(dirname "$0")/../terminal/lib.sh"
source "$(dirname "$0")/../terminal/pictures.sh"

fast() { press "$1" + + + + + + + + + + + + + && wait_for "$1" "Speed: 5 "; }

# The server refuses to run as root: the tests, run as root, start it as
# nobody, with its database in a folder of nobody's.
data="$work/server"
mkdir -p "$data"
as_server=()
if [ "$(id -u)" = 0 ]; then
    chown nobody "$data"
    chmod 0755 "$work"
    as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
"${as_server[@]}" "$server_program" --listen 127.0.0.1:0 --database "$data/games.sqlite" --uploads-per-minute 0 \
    >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"; rm -f "$socket_file"' EXIT
listening() { grep -q '^tenlanes-server listening on http://127.0.0.1:[0-9]*/$' "$work/server.out"; }
poll 60 listening || { fail server "it never said where it listens: $(cat "$work/server.out" "$work/server.err")"; finish; }
url=$(sed -n '1s/^tenlanes-server listening on \(http:[^ ]*\)\/$/\1/p' "$work/server.out")

# submit CASE STATE_FOLDER [ARG...]: tenlanes --submit with the case's config
# folder; its status, standard output and standard error in $work/CASE.
submit() {
    local name=$1 state=$2
    shift 2
    mkdir -p "$work/$name/config"
    XDG_STATE_HOME="$state" XDG_CONFIG_HOME="$work/$name/config" "$game" --submit "$@" \
        </dev/null >"$work/$name/out" 2>"$work/$name/err"
    echo $? >"$work/$name/status"
}
# expect CASE STATUS OUT ERR: the status, and each stream whole (a pattern).
expect() {
    local got out err
    got=$(cat "$work/$1/status")
    out=$(cat "$work/$1/out")
    err=$(cat "$work/$1/err")
    [ "$got" = "$2" ] || fail "$1" "status $got, expected $2 (out: $out; err: $err)"
    [[ "$out" == $3 ]] || fail "$1" "standard output: '$out', expected '$3'"
    [[ "$err" == $4 ]] || fail "$1" "standard error: '$err', expected '$4'"
}

# A game in a terminal, quit in its first wave: the closing line names
# --submit, and its recording is the newest finished game.
name=played
start_case "$name" 80 25 -- env TERM=xterm-256color "$game" --seed 5
state="$work/$name/state"
if wait_for "$name" "Lives : 30" && fast "$name" && wait_for "$name" "Wave Started!"; then
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0"
fi
closing=$(after_screen_restored "$name" | sed '/^$/d' | head -n 1)
lasted=$(sed -n 's/^You lasted \([0-9]*\) waves\{0,1\}\. .*/\1/p' <<<"$closing")
[[ "$closing" == *"Go on with: $game --resume (or --submit)" ]] && [ -n "$lasted" ] ||
    fail "$name" "the closing line: $closing"

# Sent with the server and the name on the command line: accepted, first.
submit first "$state" --server "$url" --name 'Ann <b>&amp;'
expect first 0 "Accepted: place 1. Watch it at $url/games/[0-9]*" ""
game_path=$(sed -n 's/.* Watch it at http:[^ ]*\(\/games\/[0-9]*\)$/\1/p' "$work/first/out")
# The server's table holds it with the waves the game said.
scores=$(curl -sf "$url/api/scores") || fail first "GET /api/scores failed"
[[ "$scores" == '[{"game":'*',"waves":'"$lasted"',"seed":5,'* ]] ||
    fail first "the table: $scores (the game lasted $lasted)"
[ "$(curl -sf "$url/api/games/${game_path#/games/}/recording")" = \
    "$(awk -f "$(dirname "$0")/../server/kept_form.awk" "$state"/tenlanes/recordings/*.keys)" ] ||
    fail first "the server's recording is not what it keeps of the game's"

# The same again, from the settings file, is the same game: one entry.
mkdir -p "$work/again/config/tenlanes"
printf '# the server\nserver = %s/\nname = Ann <b>&amp;\n' "$url" >"$work/again/config/tenlanes/config"
submit again "$state"
expect again 0 "The server had this game already: place 1. Watch it at $url$game_path" ""
[ "$(curl -sf "$url/api/scores" | grep -o '"game":' | wc -l)" = 1 ] || fail again "the table holds two games"

# Refused by the server, with its reason: a game quit before its first wave,
# and the name under another player's token (another state folder).
printf 'seed 5\nend 1 quit\n' >"$work/not-begun.keys"
submit not-begun "$state" "$work/not-begun.keys" --server "$url" --name Ann
expect not-begun 3 "" "tenlanes: the server refused \"$work/not-begun.keys\": the game was quit before its first wave: it has no score"
# A check line that lies: the simulator's own reason.
sed 's/^seed 5$/seed 5\ncheck 1 0123456789abcdef/' "$state"/tenlanes/recordings/*.keys >"$work/lying.keys"
submit lying "$state" "$work/lying.keys" --server "$url" --name Ann
expect lying 3 "" "tenlanes: the server refused \"$work/lying.keys\": out of step at tick 1: *"
submit other-player "$work/other/state" "$state"/tenlanes/recordings/*.keys --server "$url" --name 'Ann <b>&amp;'
expect other-player 3 "" "tenlanes: the server refused \"$state/tenlanes/recordings/"*".keys\": *"
[ -f "$work/other/state/tenlanes/player-secret" ] || fail other-player "no secret was made"
cmp -s "$work/other/state/tenlanes/player-secret" "$state/tenlanes/player-secret" && fail other-player "the same secret twice"

# A game opened and quit at once, after the scored one: it has no score, so
# --submit alone passes it by and sends the newest game that has one.
name=quit-at-once
start_case "$name" 80 25 -- env TERM=xterm-256color XDG_STATE_HOME="$state" "$game" --seed 6
if wait_for "$name" "Lives : 30"; then
    press "$name" q
    wait_ended "$name" && check_status "$name" "exit 0"
fi
[ "$(find "$state/tenlanes/recordings" -name '*.keys' | wc -l)" = 2 ] || fail "$name" "its recording was not kept"
submit newest-scored "$state" --server "$url" --name 'Ann <b>&amp;'
expect newest-scored 0 "The server had this game already: place 1. Watch it at $url$game_path" ""

# Refused before anything is sent: bad arguments.
submit no-server "$state" --name Ann
expect no-server 2 "" "tenlanes: --submit: no server: give --server URL, or a line server = URL in \"$work/no-server/config/tenlanes/config\""
submit bad-name "$state" --server "$url" --name "$(printf 'a\tb')"
expect bad-name 2 "" 'tenlanes: --name: the name holds a control character: "a\\tb"'
submit nothing "$work/empty" --server "$url" --name Ann
expect nothing 2 "" "tenlanes: --submit: no finished game in \"$work/empty/tenlanes/recordings\" to send; name a recording: --submit FILE"

# No server there any more: status 1.
kill "$server_pid"
wait "$server_pid" 2>/dev/null
submit gone "$state" --server "$url" --name Ann
expect gone 1 "" "tenlanes: cannot reach \"$url\": *"

finish
