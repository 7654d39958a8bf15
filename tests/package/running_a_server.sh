#!/usr/bin/env bash
# The README's "Running a server" commands, run as they are written, in the
# order they are given, at the top of this checkout: the ones before the
# server's own make what it needs (the page, its build tree), and the server
# then serves the page and the tables from them. tools/test.sh runs it on
# its clean clone, where the page is already built, so that only the
# server's build tree is new.
#   running_a_server.sh
# As root, the server (which refuses root) runs as nobody, from a folder
# nobody may reach that holds copies of the programs and the page at the
# same relative places. It runs in a network namespace of its own (unshare),
# so that the address it takes by default is its loopback's alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${TENLANES_PRIVATE_NAMESPACE:-}" ]; then
    exec unshare --net env TENLANES_PRIVATE_NAMESPACE=1 "$0" "$@"
fi
fail() {
    echo "running_a_server: $*" >&2
    exit 1
}
work=$(mktemp -d)
server_pid=
cleanup() {
    [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; }
    rm -rf "$work"
}
trap cleanup EXIT
ip link set lo up

mapfile -t commands < <(awk '/^### Running a server$/ { found = 1; next }
                              found && /^    / { sub(/^    /, ""); print; seen = 1; next }
                              found && seen && /^$/ { exit }' "$top/README.md")
[ "${#commands[@]}" -ge 2 ] || fail "no commands under \"Running a server\" in the README"
last=$((${#commands[@]} - 1))
read -r -a words <<<"${commands[$last]}"
[[ ${words[0]} == */tenlanes-server ]] || fail "the last command does not start the server: ${commands[$last]}"
site=
for ((i = 1; i < ${#words[@]}; i++)); do
    [ "${words[$i]}" != --site ] || site=${words[$((i + 1))]:-}
done
[ -n "$site" ] || fail "the server is started with no --site: ${commands[$last]}"

cd "$top"
for ((i = 0; i < last; i++)); do
    echo "\$ ${commands[$i]}"
    bash -euo pipefail -c "${commands[$i]}" >"$work/out" 2>&1 </dev/null ||
        fail "\"${commands[$i]}\" failed: $(tail -n 20 "$work/out")"
done
[ -x "${words[0]}" ] && [ -f "$site/index.html" ] ||
    fail "the commands before made no ${words[0]} or no $site/index.html"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chmod 0755 "$work"
    # The server with the replay program it finds from its own folder.
    replay=$(dirname "${words[0]}")/../libexec/tenlanes-server/tenlanes-verify
    mkdir -p "$work/top/$(dirname "${words[0]}")" "$work/top/$(dirname "$replay")" "$work/top/$site" "$work/home"
    cp "${words[0]}" "$work/top/${words[0]}"
    cp "$replay" "$work/top/$replay"
    cp -R "$site/." "$work/top/$site/"
    chown nobody "$work/home"
    cd "$work/top"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
fi
echo "\$ ${commands[$last]}"
"${as_user[@]}" env HOME="$work/home" XDG_DATA_HOME="$work/home/data" bash -c "exec ${commands[$last]}" \
    >"$work/server.out" 2>"$work/server.err" </dev/null &
server_pid=$!
for ((t = 0; t < 600; t++)); do
    grep -q '^tenlanes-server listening on http://' "$work/server.out" && break
    kill -0 "$server_pid" 2>/dev/null || fail "the server ended: $(cat "$work/server.err")"
    sleep 0.1
done
url=$(sed -n '1s/^tenlanes-server listening on \(http:[^ ]*\)\/$/\1/p' "$work/server.out")
[ -n "$url" ] || fail "the server never said where it listens: $(cat "$work/server.out" "$work/server.err")"
curl -sSf -o "$work/index.html" "$url/" && cmp -s "$work/index.html" "$top/$site/index.html" ||
    fail "GET / is not $site/index.html"
curl -sSf -o "$work/scores" "$url/scores" || fail "GET /scores failed"
for style in $(grep -o '<link rel="stylesheet" href="[^"]*"' "$work/scores" | sed 's/.*href="\(.*\)"$/\1/'); do
    curl -sSf -o "$work/style" "$url$style" && cmp -s "$work/style" "$top/$site$style" ||
        fail "the stylesheet $style of /scores is not $site$style"
done
echo "running_a_server: the README's commands build and start a server that serves $site"
