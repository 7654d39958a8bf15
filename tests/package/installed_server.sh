#!/usr/bin/env bash
# The installed packages tenlanes and tenlanes-server alone, as an operator
# runs them: the server started as its installed unit says, and the game's
# programs as a player uses them.
#   - SQLite (the unit as installed): every file of the page and /, /scores
#     and its stylesheet answer; tenlanes --submit sends a game and the
#     address it prints plays it (/games/ID, with the files that page
#     names); tenlanes --share in a terminal (tmux) sends a game that
#     tenlanes --watch in another watches to the player's last picture, its
#     /live/ID and the files that page names answer, and the game it stores
#     is the player's recording;
#   - PostgreSQL as Debian sets it up: a cluster made by pg_createcluster
#     with its default (peer) authentication, the README's recipe run line by
#     line as it is written, and the server started again as the unit says:
#     a game sent is kept in PostgreSQL, by the unit's user's role, and read
#     back.
#   installed_server.sh BUILD README
# BUILD is a built tree (for tests/terminal's run_and_report), README the
# README whose recipe is run. Run as root by tools/package-test.sh once both
# packages are installed. It runs in a mount and network namespace of its own
# (unshare): the unit's 127.0.0.1:8080 and PostgreSQL's 5432 are its
# loopback's alone, and what it writes outside its folder (the unit's user in
# /etc/passwd, /etc/default, /var/lib, PostgreSQL's folders) is made over
# private copies that vanish with it.
#
# How the unit is run, with no systemd as PID 1: ExecStart is read from the
# installed unit, its ${NAME}s filled in from Environment= and
# EnvironmentFile= as systemd does; the unit's user (DynamicUser=yes: named
# after the unit) gets a passwd entry in systemd's range for dynamic users;
# StateDirectory= is made with StateDirectoryMode= as systemd makes it for a
# dynamic user (below /var/lib/private, /var/lib/NAME a link to it). The
# server starts in a mount namespace of its own with every file system
# read-only but the state folder and the kernel's (ProtectSystem=strict),
# /tmp and /var/tmp its own (PrivateTmp=), /home, /root and /run/user empty
# (ProtectHome=), in its WorkingDirectory=, under setpriv as that user with
# no capabilities and no new privileges (CapabilityBoundingSet=,
# NoNewPrivileges=), with the unit's UMask= and LimitNOFILE= (or this
# machine's hard limit, if lower) and the environment systemd gives a
# service. Not emulated: the system call filter, PrivateDevices=, the
# address families and the other Protect*= and Restrict*= settings.
set -euo pipefail
if [ -z "${TENLANES_PRIVATE_NAMESPACE:-}" ]; then
    exec unshare --mount --net env TENLANES_PRIVATE_NAMESPACE=1 "$0" "$@"
fi
build=$(cd "$1" && pwd)
readme=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
reporter=$build/tests/terminal/run_and_report
tests=$(cd "$(dirname "$0")/.." && pwd)
source "$tests/terminal/lib.sh"
source "$tests/terminal/pictures.sh"
game=/usr/games/tenlanes
unit=/lib/systemd/system/tenlanes-server.service
site=/usr/share/tenlanes-server/site
[ -x "$reporter" ] || { echo "installed_server: no $reporter" >&2; exit 2; }
[ -f "$unit" ] && [ -x "$game" ] || { echo "installed_server: the packages are not installed" >&2; exit 2; }

server_pid=
postgres_cluster=
cleanup() {
    [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; }
    [ -z "$postgres_cluster" ] || pg_ctlcluster --skip-systemctl-redirect 15 main stop -m immediate 2>/dev/null
    tmux_ kill-server 2>/dev/null
    rm -f "$socket_file"
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
# A check that cannot go on: its reason, then the end.
give_up() { fail "$1" "$2"; finish; }

# ---- The namespace's private copies ----------------------------------------

ip link set lo up
private_copy() {
    mkdir -p "$work/private$1"
    cp -a "$1/." "$work/private$1/"
    mount --bind "$work/private$1" "$1"
}
mkdir -p /run/postgresql /etc/postgresql /var/log/postgresql
for folder in /var/lib /var/log/postgresql /etc/postgresql /run/postgresql; do
    mount -t tmpfs -o mode=0755 tenlanes-test "$folder"
done
private_copy /etc/default
chown postgres:postgres /run/postgresql && chmod 2775 /run/postgresql
chown root:postgres /var/log/postgresql && chmod 1775 /var/log/postgresql
mkdir -m 0755 /var/lib/postgresql && chown postgres:postgres /var/lib/postgresql

# ---- The unit ---------------------------------------------------------------

# setting NAME: the unit's values of NAME, one a line, in order.
setting() { sed -n "s/^$1=//p" "$unit"; }
[ "$(setting DynamicUser)" = yes ] || give_up unit "not DynamicUser=yes"
user=$(setting User)
[ -n "$user" ] || user=$(basename "$unit" .service)
# The dynamic user, in systemd's range for them, in a private /etc/passwd.
for ((uid = 61184; uid <= 65519; uid++)); do
    getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null || break
done
mkdir -p "$work/etc"
cp /etc/passwd /etc/group "$work/etc/"
echo "$user:x:$uid:$uid:Dynamic User:/:/usr/sbin/nologin" >>"$work/etc/passwd"
echo "$user:x:$uid:" >>"$work/etc/group"
mount --bind "$work/etc/passwd" /etc/passwd
mount --bind "$work/etc/group" /etc/group

# StateDirectory= with DynamicUser=: the folder is made below
# /var/lib/private (the host's, root's alone), and /var/lib/NAME is a link to
# it; the unit sees /var/lib/private as a folder holding its own alone.
name=$(setting StateDirectory)
[ -n "$name" ] || give_up unit "no StateDirectory="
state=/var/lib/$name
install -d -m 0700 /var/lib/private
install -d -m "$(setting StateDirectoryMode)" -o "$uid" -g "$uid" "/var/lib/private/$name"
ln -s "private/$name" "$state"
mkdir -p "$work/unit-private/$name"

# unit_environment: KEY=VALUE lines, as systemd gives them: Environment=,
# then each EnvironmentFile= (a leading "-": it may be missing), the later
# over the earlier.
declare -A environment
assign() {
    local line=$1
    [[ $line =~ ^([A-Za-z_][A-Za-z0-9_]*)=(.*)$ ]] || give_up unit "not an assignment: $line"
    local name=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
    if [[ $value =~ ^\"(.*)\"$ ]] || [[ $value =~ ^\'(.*)\'$ ]]; then value=${BASH_REMATCH[1]}; fi
    environment[$name]=$value
}
unit_environment() {
    environment=()
    local line file
    while IFS= read -r line; do
        [ -z "$line" ] || assign "$line"
    done < <(setting Environment)
    while IFS= read -r file; do
        if [ "${file:0:1}" = - ]; then
            file=${file:1}
            [ -e "$file" ] || continue
        fi
        [ -r "$file" ] || give_up unit "EnvironmentFile= $file cannot be read"
        while IFS= read -r line || [ -n "$line" ]; do
            [[ $line =~ ^[[:space:]]*([#\;]|$) ]] || assign "$line"
        done <"$file"
    done < <(setting EnvironmentFile)
}

# unit_command: ExecStart's words, each ${NAME} filled in, in $command.
unit_command() {
    local line word name -
    set -f
    line=$(setting ExecStart)
    [ "$(wc -l <<<"$line")" = 1 ] && [ -n "$line" ] || give_up unit "not one ExecStart=: $line"
    [[ $line != *[\"\'\\]* && $line == /* ]] || give_up unit "an ExecStart= this test does not read: $line"
    command=()
    for word in $line; do
        while [[ $word =~ \$\{([A-Za-z_][A-Za-z0-9_]*)\} ]]; do
            name=${BASH_REMATCH[1]}
            word=${word/"\${$name}"/"${environment[$name]:-}"}
        done
        [[ $word != *\$* ]] || give_up unit "a \$ this test does not fill in: $word"
        command+=("$word")
    done
}

# start_unit: the server as the unit starts it; its standard output and
# error in $work/server.out and .err, the address it listens at in $url.
start_unit() {
    unit_environment
    unit_command
    local env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin LANG=C.UTF-8 USER="$user" LOGNAME="$user"
               HOME=/ SHELL=/usr/sbin/nologin STATE_DIRECTORY="$state")
    local name
    for name in "${!environment[@]}"; do env+=("$name=${environment[$name]}"); done
    [ "$(setting PrivateTmp)" = yes ] && [ "$(setting ProtectSystem)" = strict ] && [ "$(setting ProtectHome)" = yes ] &&
        [ "$(setting NoNewPrivileges)" = yes ] && grep -qx 'CapabilityBoundingSet=' "$unit" ||
        give_up unit "its sandbox is not the one this test sets up"
    : >"$work/server.out"
    # shellcheck disable=SC2016
    unshare --mount bash -euc '
        state=$1 umask_value=$2 files=$3 uid=$4 view=$5 directory=$6
        shift 6
        private=/var/lib/private/${state#/var/lib/}
        mount --bind "$private" "$view/${private##*/}"
        mount --rbind "$view" /var/lib/private
        findmnt -rno TARGET | while read -r target; do
            case "$target" in /proc | /proc/* | /sys | /sys/* | /dev | /dev/* | "$private") continue ;; esac
            mount -o remount,bind,ro "$target"
        done
        mount -t tmpfs -o mode=1777 private-tmp /tmp
        mount -t tmpfs -o mode=1777 private-tmp /var/tmp
        for home in /home /root /run/user; do
            [ ! -d "$home" ] || mount -t tmpfs -o ro,mode=0755 protect-home "$home"
        done
        umask "$umask_value"
        # As many as the unit says, or as many as this machine lets a
        # process have (a container may hold the hard limit below it).
        [ "$(ulimit -Hn)" = unlimited ] || [ "$(ulimit -Hn)" -ge "$files" ] || files=$(ulimit -Hn)
        ulimit -n "$files"
        [ -z "$directory" ] || cd "$directory"
        exec setpriv --reuid="$uid" --regid="$uid" --clear-groups --no-new-privs --bounding-set=-all --inh-caps=-all \
            env -i "$@"' sandbox "$state" "$(setting UMask)" "$(setting LimitNOFILE)" "$uid" "$work/unit-private" \
        "$(setting WorkingDirectory)" "${env[@]}" "${command[@]}" \
        >"$work/server.out" 2>"$work/server.err" &
    server_pid=$!
    poll 60 grep -q '^tenlanes-server listening on http://' "$work/server.out" ||
        give_up server "it never said where it listens: $(cat "$work/server.out" "$work/server.err")"
    url=$(sed -n '1s/^tenlanes-server listening on \(http:[^ ]*\)\/$/\1/p' "$work/server.out")
    local listen
    listen=$(sed -n 's/.* --listen \([^ ]*\).*/\1/p' <<<"${command[*]}")
    [ "$url" = "http://$listen" ] || give_up server "it listens at $url, not at --listen $listen"
}
stop_unit() {
    kill -TERM "$server_pid"
    local status=0
    wait "$server_pid" || status=$?
    server_pid=
    [ "$status" = 0 ] || fail server "it ended with status $status after SIGTERM: $(cat "$work/server.err")"
}

# ---- What the clients see ---------------------------------------------------

# fetch CASE PATH: the answer to GET PATH in $work/CASE/body, its type in
# $type; false unless 200.
fetch() {
    mkdir -p "$work/$1"
    local status
    status=$(curl -sS -o "$work/$1/body" -w '%{http_code} %{content_type}' "$url$2") || return 1
    type=${status#* }
    [ "${status%% *}" = 200 ]
}
# same_file CASE PATH FILE: GET PATH answers with FILE's bytes.
# kept_form FILE OUT: what the server keeps of the recording FILE, the lines
# its game needs.
kept_form() { awk -f "$tests/server/kept_form.awk" "$1" >"$2"; }
same_file() {
    fetch "$1" "$2" || { fail "$1" "GET $2 did not answer 200"; return 1; }
    cmp -s "$work/$1/body" "$3" || fail "$1" "GET $2 is not $3"
}
# a_page CASE PATH: PATH answers with the page, and every file it names,
# looked up beside PATH, is the installed one.
a_page() {
    same_file "$1" "$2" "$site/index.html" || return
    local named
    for named in $(grep -o '\(src\|href\)="[^":]*"' "$site/index.html" | sed 's/^[a-z]*="\(.*\)"$/\1/'); do
        case "$named" in
            */) ;;  # a link to a page, not a file of it
            /*) same_file "$1" "$named" "$site$named" ;;
            *) same_file "$1" "${2%/*}/$named" "$site/$named" ;;
        esac
    done
}
# submit CASE FILE: tenlanes --submit FILE as a player; the game's path
# from what it prints in $game_path.
submit() {
    mkdir -p "$work/$1/config" "$work/$1/state"
    XDG_CONFIG_HOME="$work/$1/config" XDG_STATE_HOME="$work/$1/state" HOME="$work/$1" \
        "$game" --submit "$2" --server "$url" --name "$1" </dev/null >"$work/$1/out" 2>"$work/$1/err" ||
        { fail "$1" "tenlanes --submit failed: $(cat "$work/$1/out" "$work/$1/err")"; return 1; }
    game_path=$(sed -n "s|^Accepted: place [0-9]*\. Watch it at $url\(/games/[0-9]*\)$|\1|p" "$work/$1/out")
    [ -n "$game_path" ] || { fail "$1" "it printed: $(cat "$work/$1/out")"; return 1; }
    kept_form "$2" "$work/$1/kept.keys"
    same_file "$1" "/api${game_path}/recording" "$work/$1/kept.keys"
}

# ---- SQLite, the unit as installed -----------------------------------------

# From here a failed check is reported and the next one made.
set +e

start_unit
[[ " ${command[*]} " == *" --site $site "* ]] || fail unit "ExecStart serves no --site $site: ${command[*]}"
for file in "$site"/*; do same_file site "/${file#"$site"/}" "$file"; done
same_file site / "$site/index.html"
fetch scores /scores || fail scores "GET /scores did not answer 200"
styles=$(grep -o '<link rel="stylesheet" href="[^"]*"' "$work/scores/body" | sed 's/.*href="\(.*\)"$/\1/')
[ -n "$styles" ] || fail scores "/scores links no stylesheet"
for style in $styles; do
    fetch style "$style" && [[ $type == text/css* ]] || fail style "$style: not a stylesheet ($type)"
done

submit Ann "$tests/recordings/walls.keys" && a_page Ann "$game_path"

# A game shared in one terminal and watched in another.
mkdir -p "$work/player/config"
start_case player 80 25 -- env TERM=xterm-256color XDG_CONFIG_HOME="$work/player/config" \
    "$game" --terminal --seed 7 --record "$work/player.keys" --share --server "$url" --name Bo
wait_for player "Lives : 30" || finish
live_id() { live=$(curl -sS "$url/api/live" | sed -n 's/^\[{"game":"\([0-9a-f]\{16\}\)".*/\1/p'); [ -n "$live" ]; }
poll 60 live_id || give_up player "the server never started the shared game"
a_page live "/live/$live"
start_case watcher 80 25 -- env TERM=xterm-256color "$game" --terminal --watch "$url/live/$live"
wait_for watcher "Lives : 30" || finish
press player + + + + + + + + + + + + + && wait_for player "Speed: 5 " &&
    wait_for player "Wave Started!" || finish
press player q
wait_ended player && check_status player "exit 0" || finish
player_last=$(last_picture player) || finish
closing=$(after_screen_restored player | grep -v '^PANE-DONE$' | tr -d '\n')
stored=$(sed -n "s|.*watch it at $url\(/games/[0-9]*\)$|\1|p" <<<"$closing")
[ -n "$stored" ] || give_up player "the closing line names no stored game: $closing"
end_notice="End of the recording: any key closes it."
wait_for watcher "$end_notice" || finish
same_picture watcher "the spectator's last picture (rows 0 to 23)" "$(head -n 24 <<<"$player_last")" \
    "$(screen watcher | head -n 24)"
press watcher x
wait_ended watcher && check_status watcher "exit 0"
[ "$(after_screen_restored watcher | grep -v '^PANE-DONE$' | sed '/^$/d')" = "The game is kept at $url$stored" ] ||
    fail watcher "it does not say where the game is kept: $(after_screen_restored watcher)"
kept_form "$work/player.keys" "$work/player.kept.keys"
same_file player "/api$stored/recording" "$work/player.kept.keys"
a_page player "$stored"
stop_unit
[ "$(stat -c '%u %a' "$state/games.sqlite")" = "$uid 600" ] ||
    fail unit "the SQLite file is not the unit's user's alone: $(stat -c '%U %a' "$state/games.sqlite")"

# ---- PostgreSQL as Debian sets it up ---------------------------------------

# What installing Debian's postgresql does: a cluster "main" with the
# default settings, started.
pg_createcluster 15 main >/dev/null
pg_ctlcluster --skip-systemctl-redirect 15 main start
postgres_cluster=main
grep -Eq '^local +all +all +peer$' /etc/postgresql/15/main/pg_hba.conf ||
    give_up postgresql "the cluster's local connections are not peer-authenticated"
# The README's recipe: the lines after its marker, up to the next paragraph.
recipe=$(awk '/^<!-- tests\/package\/installed_server.sh runs these lines/ { found = 1; next }
              found && /^    / { sub(/^    /, ""); print; seen = 1; next }
              found && seen && /^$/ { exit }' "$readme")
[ -n "$recipe" ] || give_up postgresql "no recipe in $readme"
# The installed manual page gives the same lines.
in_manual=$(MANWIDTH=200 man /usr/share/man/man8/tenlanes-server.8.gz 2>/dev/null | col -b |
    sed -n '/^[[:space:]]*sudo apt install postgresql$/,/^[[:space:]]*sudo systemctl restart/p' | sed 's/^[[:space:]]*//' |
    sed -e ':join' -e '/\\$/{N;s/\\\n//;bjoin' -e '}')
[ "$in_manual" = "$recipe" ] || fail postgresql "the manual page's recipe is not the README's:
$(diff <(echo "$recipe") <(echo "$in_manual"))"
restarted=
while IFS= read -r line; do
    case "$line" in
        "sudo apt install "*) ;;  # the cluster above
        "sudo systemctl restart tenlanes-server") start_unit; restarted=yes ;;
        *) bash -euo pipefail -c "$line" >"$work/recipe.out" 2>&1 </dev/null ||
               give_up postgresql "the README's line failed: $line: $(cat "$work/recipe.out")" ;;
    esac
done <<<"$recipe"
[ -n "$restarted" ] || give_up postgresql "the recipe never restarts the server"
[[ " ${command[*]} " == *" --database postgresql:"* ]] ||
    give_up postgresql "the unit does not start the server on PostgreSQL: ${command[*]}"
submit Cy "$tests/recordings/lost-twice.keys" && a_page Cy "$game_path"
fetch scores /api/scores && [ "$(grep -o '"game":' "$work/scores/body" | wc -l)" = 1 ] ||
    fail postgresql "the table is not PostgreSQL's alone: $(cat "$work/scores/body")"
owner=$(sudo -u postgres psql -tA tenlanes -c "SELECT tableowner FROM pg_tables WHERE tablename = 'games'")
[ "$owner" = "$user" ] || fail postgresql "the games' table is owned by \"$owner\", not the unit's user $user"
[ "$(sudo -u postgres psql -tA tenlanes -c 'SELECT name FROM games')" = Cy ] ||
    fail postgresql "PostgreSQL does not hold the game sent"
stop_unit
finish
