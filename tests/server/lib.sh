# Shared by the server's tests, which source it: the real tenlanes-server
# started on a free port, curl as its client, and a PostgreSQL of the test's
# own. The server refuses to run as root, and so does PostgreSQL: run as
# root (as CI does), both run as nobody. Every wait is for what a program
# says or does, with a generous time-out; none is a fixed sleep.
#
# The sourcing script sets `server` (the tenlanes-server program) first.
set -u
work=$(mktemp -d)
chmod 755 "$work"
pids=()
pg_data=
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    [ -n "$pg_data" ] && as_user "$pg_bin/pg_ctl" -D "$pg_data" -m immediate stop >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL [$1]: $2" >&2
    failures=$((failures + 1))
    return 1
}
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

# Runs a command as an unprivileged user when the test runs as root. A
# program started in the background goes behind the prefix itself, not the
# function, so that $! is the program (setpriv becomes it), not a subshell
# that a kill would leave it running behind.
if [ "$(id -u)" -eq 0 ]; then
    user_prefix=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
    make_ours() { chown -R nobody:nogroup "$@"; }
else
    user_prefix=()
    make_ours() { :; }
fi
as_user() { "${user_prefix[@]}" "$@"; }

# nobody may not reach the build tree (a checkout under /root, say): the
# server it runs is a copy in the test's own folder, with the program it
# replays uploads in where it looks for it, as the build and the install
# place them.
if [ "$(id -u)" -eq 0 ]; then
    mkdir -p "$work/installed/bin" "$work/installed/libexec/tenlanes-server"
    cp "$(dirname "$server")/../libexec/tenlanes-server/tenlanes-verify" "$work/installed/libexec/tenlanes-server/"
    cp "$server" "$work/installed/bin/tenlanes-server"
    server=$work/installed/bin/tenlanes-server
fi

# A folder nobody can be in (initdb and PostgreSQL look where they stand).
cd "$work"

# A folder the server's user may write in.
private_folder() {
    mkdir -p "$1"
    make_ours "$1"
}

# open_store sqlite|postgresql: the store a test's server keeps its games
# in, a file in a folder of its own or a PostgreSQL of the test's own; its
# address in $database.
open_store() {
    case "$1" in
        sqlite) database=$work/db/games.sqlite; private_folder "$work/db" ;;
        postgresql) start_postgres; database=$pg_url ;;
        *) echo "$(basename "$0"): sqlite or postgresql, not \"$1\"" >&2; exit 2 ;;
    esac
}

# wait_for_line FILE PATTERN: waits up to 60 s for a line matching PATTERN.
wait_for_line() {
    local i
    for ((i = 0; i < 600; i++)); do
        grep -qE "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# start_server NAME [OPTION...]: starts tenlanes-server on a free port; its
# address (http://127.0.0.1:PORT/) in ${url[NAME]}. launch_server and
# await_server do the same in two steps, for servers that start at once.
declare -A url
launch_server() {
    local name=$1
    shift
    private_folder "$work/$name"
    "${user_prefix[@]}" "$server" --listen 127.0.0.1:0 "$@" >"$work/$name/out" 2>"$work/$name/err" &
    pids+=($!)
}
await_server() {
    if ! wait_for_line "$work/$1/out" '^tenlanes-server listening on http://'; then
        cat "$work/$1/err" >&2
        echo "FATAL: server $1 did not start" >&2
        exit 1
    fi
    url[$1]=$(sed -n 's/^tenlanes-server listening on //p' "$work/$1/out")
}
start_server() {
    launch_server "$@"
    await_server "$1"
}

# PostgreSQL 15 in a folder of the test's own, on a Unix socket only; its
# address in $pg_url.
pg_bin=/usr/lib/postgresql/15/bin
start_postgres() {
    private_folder "$work/pg"
    pg_data=$work/pg/data
    as_user "$pg_bin/initdb" -D "$pg_data" --auth=trust -U tenlanes >"$work/pg/initdb.log" 2>&1 ||
        { cat "$work/pg/initdb.log" >&2; echo "FATAL: initdb failed" >&2; exit 1; }
    as_user "$pg_bin/pg_ctl" -D "$pg_data" -l "$work/pg/log" -w -t 120 \
        -o "-k $work/pg -c listen_addresses= -c fsync=off" start >/dev/null ||
        { cat "$work/pg/log" >&2; echo "FATAL: PostgreSQL did not start" >&2; exit 1; }
    pg_url="postgresql:///postgres?host=$work/pg&user=tenlanes"
}

token_a=0123456789abcdef0123456789abcdef
token_b=fedcba9876543210fedcba9876543210

# upload BASE NAME TOKEN FILE [CURL OPTION...]: POSTs the recording; the
# status in $status, the answer (without its last line end) in $body.
upload() {
    local base=$1 name=$2 token=$3 file=$4
    shift 4
    local auth=()
    [ -n "$token" ] && auth=(-H "Authorization: Bearer $token")
    body=$(curl -sS -m 120 -o - -w '\n%{http_code}' "${auth[@]}" -H 'Content-Type: text/plain' \
        --data-binary @"$file" "$@" "${base}api/games?name=$name")
    status=${body##*$'\n'}
    body=${body%$'\n'*}
    body=${body%$'\n'}
}

# get BASE PATH: the answer's body in $body, its status in $status.
get() {
    body=$(curl -sS -m 60 -o - -w '\n%{http_code}' "$1$2")
    status=${body##*$'\n'}
    body=${body%$'\n'*}
    body=${body%$'\n'}
}

# The number of games the all-games table holds (up to a page).
games_in_table() {
    get "$1" api/scores
    grep -o '"game":' <<<"$body" | wc -l
}

# A JSON member's value from a flat object: json_field TEXT NAME.
# kept_form FILE: what the server keeps of the recording FILE.
kept_form() { awk -f "$(dirname "${BASH_SOURCE[0]}")/kept_form.awk" "$1"; }

json_field() { sed -n "s/.*\"$2\":\\(\"[^\"]*\"\\|[0-9]*\\).*/\\1/p" <<<"$1" | tr -d '"'; }

# Every error is one JSON line with its own status, and says why (a part of
# the reason, when given): expect_error CASE STATUS [REASON].
expect_error() {
    [ "$status" = "$2" ] || { fail "$1" "status $status, not $2: $body"; return 1; }
    [[ $body =~ ^\{\"status\":$2,\"error\":\".+\"\}$ && $body != *$'\n'* ]] ||
        { fail "$1" "not one JSON error line: $body"; return 1; }
    [ -z "${3:-}" ] || [[ $body == *"$3"* ]] || fail "$1" "not the reason \"$3\": $body"
}

# live_post BASE PATH TOKEN FILE [CURL OPTION...]: POSTs a live game's
# lines; the status in $status, the answer in $body.
live_post() {
    local base=$1 path=$2 token=$3 file=$4
    shift 4
    local auth=()
    [ -n "$token" ] && auth=(-H "Authorization: Bearer $token")
    body=$(curl -sS -m 120 -o - -w '\n%{http_code}' "${auth[@]}" --data-binary @"$file" "$@" "$base$path")
    status=${body##*$'\n'}
    body=${body%$'\n'*}
    body=${body%$'\n'}
}

# watch BASE GAME NAME [LAST-EVENT-ID]: a spectator of the live game, its
# stream in $work/NAME.sse, its curl in ${watcher[NAME]}.
declare -A watcher
watch() {
    local resume=()
    [ -n "${4:-}" ] && resume=(-H "Last-Event-ID: $4")
    curl -sS -N -m 300 -o "$work/$3.sse" "${resume[@]}" "$1api/live/$2" &
    watcher[$3]=$!
    pids+=($!)
}
# wait_for_event NAME PATTERN: waits for a line of the spectator's stream.
wait_for_event() { wait_for_line "$work/$1.sse" "$2"; }
# wait_for_exit NAME: waits up to 60 s for the server to end the stream.
wait_for_exit() {
    local i
    for ((i = 0; i < 600; i++)); do
        kill -0 "${watcher[$1]}" 2>/dev/null || { wait "${watcher[$1]}" 2>/dev/null; return 0; }
        sleep 0.1
    done
    return 1
}
# sse_lines NAME: the recording's lines the spectator got, in order.
sse_lines() { awk '/^id: /{getline; sub(/^data: /, ""); print}' "$work/$1.sse"; }
