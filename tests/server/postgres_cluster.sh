#!/usr/bin/env bash
# The store suite's PostgreSQL 15, a CTest fixture: `start URL_FILE` makes a
# cluster in a folder of its own under /tmp (nobody may not reach a build
# tree under /root), on a Unix socket only, and writes its address to
# URL_FILE; `stop URL_FILE` stops it and removes it. As root (as CI runs),
# PostgreSQL runs as nobody, as in lib.sh. Without PostgreSQL installed it
# says so and writes no address (the suite skips PostgreSQL's half). A
# ctest that is stopped before its cleanup runs leaves no cluster behind:
# one is stopped too when the ctest that started it ends.
set -u
what=$1
url_file=$2
pg_bin=/usr/lib/postgresql/15/bin
if [ "$(id -u)" -eq 0 ]; then
    as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all "$@"; }
else
    as_user() { "$@"; }
fi
folder_of() { sed -n 's/.*host=\([^&]*\)&.*/\1/p' "$url_file" 2>/dev/null; }
stop_cluster() {
    [ -d "$1/data" ] || return 0
    (cd "$1" && as_user "$pg_bin/pg_ctl" -D "$1/data" -m immediate stop >/dev/null 2>&1)
    rm -rf "$1"
}

case "$what" in
start)
    rm -f "$url_file"
    if [ ! -x "$pg_bin/initdb" ]; then
        echo "PostgreSQL 15 is not installed ($pg_bin): the store suite runs on SQLite alone"
        exit 0
    fi
    folder=$(mktemp -d /tmp/tenlanes-store-pg.XXXXXX)
    chmod 755 "$folder"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$folder"
    cd "$folder" || exit 1
    as_user "$pg_bin/initdb" -D "$folder/data" --auth=trust -U tenlanes >"$folder/initdb.log" 2>&1 ||
        { cat "$folder/initdb.log" >&2; rm -rf "$folder"; exit 1; }
    as_user "$pg_bin/pg_ctl" -D "$folder/data" -l "$folder/log" -w -t 120 \
        -o "-k $folder -c listen_addresses= -c fsync=off" start >/dev/null ||
        { cat "$folder/log" >&2; rm -rf "$folder"; exit 1; }
    echo "postgresql:///postgres?host=$folder&user=tenlanes" >"$url_file"
    # The ctest that runs this (its parent) ending stops the cluster, in a
    # session of its own that an interrupted ctest's signal does not reach.
    export -f stop_cluster as_user
    export pg_bin
    setsid bash -c 'tail --pid="$1" -f /dev/null; stop_cluster "$2"' watch "$PPID" "$folder" \
        </dev/null >/dev/null 2>&1 &
    ;;
stop)
    folder=$(folder_of)
    rm -f "$url_file"
    [ -n "$folder" ] && stop_cluster "$folder"
    ;;
*)
    echo "postgres_cluster.sh start|stop URL_FILE" >&2
    exit 2
    ;;
esac
