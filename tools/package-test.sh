#!/usr/bin/env bash
# Checks Ten Lanes as a packager and a player get it:
#   - the manual pages render without a warning and name every option that
#     the programs' --help names;
#   - `cmake --install` of a built tree into a DESTDIR puts exactly the
#     programs, their pages, the README, the documents it links to and the
#     licence there, every relative link of the README leads to an
#     installed file (tests/package/readme_links.sh), and the installed
#     programs run from another folder with another home;
#   - the .deb (tools/package.sh) holds exactly what it should, the README's
#     links among it, its version is the programs' own, and lintian reports
#     no error;
#   - the server's .deb (tools/package.sh --server) holds its program, its
#     replay program, unit, manual page, documents and the page it serves
#     (BUILD's, built by tools/web.sh: TENLANES_WEB_PAGE), depends on its
#     libraries, and the game's on none of them; lintian reports no error on
#     it; the server unpacked from it replays an upload in the replay
#     program beside it;
#   - as root, both .debs install, run, answer `man -w` and purge cleanly,
#     and the installed server, started as its unit says, serves the
#     installed game's --submit, --share and --watch, on SQLite and on
#     PostgreSQL as Debian sets it up and the README's recipe configures it
#     (tests/package/installed_server.sh). They are always removed again,
#     even when a check fails; a package installed before the test is left
#     alone and the step skipped.
#   tools/package-test.sh [BUILD]   BUILD: a built tree (default build/test)
# With --arch arm64|armhf it checks the cross-compiled .deb instead
# (tools/package.sh --arch ARCH): its architecture, dependencies worked out
# from ARCH's libraries, its files and lintian, and that its tenlanes-sim,
# run under qemu-user, plays the same game as BUILD's.
#   tools/package-test.sh --arch ARCH [BUILD]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
arch=
case "${1:-}" in
    --arch=*) arch=${1#--arch=}; shift ;;
    --arch) arch=${2:-}; shift 2 || shift ;;
esac
case "$arch" in
    "") ;;
    arm64) emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu) ;;
    armhf) emulator=(qemu-arm -L /usr/arm-linux-gnueabihf) ;;
    *) echo "package-test: --arch takes arm64 or armhf, not \"$arch\"" >&2; exit 2 ;;
esac
build=${1:-$top/build/test}
[ -x "$build/src/app/tenlanes" ] && [ -x "$build/src/sim/tenlanes-sim" ] ||
    { echo "package-test: no built programs in $build (run tools/test.sh first)" >&2; exit 2; }

work=$(mktemp -d)
installed_here=
cleanup() {
    if [ -n "$installed_here" ]; then
        dpkg --purge tenlanes tenlanes-server >/dev/null || echo "package-test: could not remove the packages" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "package-test: $*" >&2
    exit 1
}

# The files under a folder, one path a line, sorted.
files_under() { (cd "$1" && find . ! -type d | sort); }

version=$("$build/src/app/tenlanes" --version)
[[ $version =~ ^tenlanes\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "tenlanes --version says \"$version\""
version=${version#tenlanes }

# The game every installed tenlanes-sim must play.
"$build/src/sim/tenlanes-sim" --seed 3 --ticks 50 --state >"$work/state.expected"
mkdir "$work/elsewhere" "$work/home"
run_elsewhere() { (cd "$work/elsewhere" && env -u XDG_STATE_HOME HOME="$work/home" "$@"); }

# The desktop's entry, icon and metainfo, under a prefix.
desktop_files() {
    echo "$1/share/applications/org.example.tenlanes.desktop"
    for size in 128 16 24 256 32 48 64; do echo "$1/share/icons/hicolor/${size}x${size}/apps/tenlanes.png"; done
    echo "$1/share/icons/hicolor/scalable/apps/tenlanes.svg"
    echo "$1/share/metainfo/org.example.tenlanes.metainfo.xml"
}

# The documents the README links to, beside it under the same paths (and
# uncompressed, as the links name them), under a prefix.
linked_docs() {
    for document in docs/architecture.md docs/install.md docs/online.md docs/playing.md docs/protocol.md docs/recordings.md docs/server.md docs/terminal.txt docs/testing.md docs/web.md docs/window.png \
        man/tenlanes-server.8.in man/tenlanes-sim.6.in man/tenlanes.6.in; do
        echo "$1/share/doc/tenlanes/$document"
    done
}

if [ -z "$arch" ]; then
    echo "== manual pages =="
    for built in app/tenlanes sim/tenlanes-sim; do
        program=${built#*/}
        page="$build/man/$program.6"
        [ -f "$page" ] || fail "no manual page $page"
        warnings=$(groff -ww -man -z "$page" 2>&1) && [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
        warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) && [ -z "$warnings" ] ||
            fail "man warns about $page: $warnings"
        grep -q "Ten Lanes $version" "$page" || fail "$page does not carry version $version"
        # Every option the program's help names has its entry in the page.
        text=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
        for option in $("$build/src/$built" --help | grep -o -- '--[a-z-]*' | sort -u); do
            grep -Eq -- "^ +(-[a-zA-Z], )?$option( |$)" <<<"$text" || fail "$page has no entry for $option"
        done
    done

    echo "== the desktop's entry and metainfo =="
    desktop-file-validate "$top/packaging/desktop/org.example.tenlanes.desktop" ||
        fail "desktop-file-validate finds fault with the desktop entry"
    appstreamcli validate --no-net --pedantic "$top/packaging/desktop/org.example.tenlanes.metainfo.xml" ||
        fail "appstreamcli finds fault with the metainfo"

    echo "== cmake --install into a DESTDIR =="
    root="$work/root"
    DESTDIR="$root" cmake --install "$build" --prefix /usr/local >/dev/null
    expected=$(sort <<<"./usr/local/bin/tenlanes
./usr/local/bin/tenlanes-sim
$(desktop_files ./usr/local)
./usr/local/share/doc/tenlanes/LICENSE
./usr/local/share/doc/tenlanes/README.md
$(linked_docs ./usr/local)
./usr/local/share/man/man6/tenlanes-sim.6
./usr/local/share/man/man6/tenlanes.6")
    got=$(files_under "$root")
    [ "$got" = "$expected" ] || fail "the installed tree differs:
$(diff <(echo "$expected") <(echo "$got"))"
    "$top/tests/package/readme_links.sh" "$root/usr/local/share/doc/tenlanes" ||
        fail "the installed README's links lead nowhere"

    # The installed programs owe nothing to the build tree or its folder.
    [ "$(run_elsewhere "$root/usr/local/bin/tenlanes" --version)" = "tenlanes $version" ] ||
        fail "the installed tenlanes gives another version"
    run_elsewhere "$root/usr/local/bin/tenlanes-sim" --seed 3 --ticks 50 --state >"$work/state"
    cmp -s "$work/state" "$work/state.expected" || fail "the installed tenlanes-sim plays another game"
fi

if [ -n "$arch" ]; then
    echo "== the Debian package for $arch =="
    deb=$("$top/tools/package.sh" --arch "$arch" | tail -n 1)
else
    echo "== the Debian package =="
    # A tree built with Debian's flags (tools/test.sh's) is packed as it is.
    from=()
    if grep -qx 'CMAKE_BUILD_TYPE:STRING=None' "$build/CMakeCache.txt"; then from=(--build "$build"); fi
    deb=$("$top/tools/package.sh" "${from[@]}" | tail -n 1)
fi
[ "$(dpkg-deb -f "$deb" Package Version Section Architecture)" = "Package: tenlanes
Version: $version-1
Section: games
Architecture: ${arch:-$(dpkg --print-architecture)}" ] ||
    fail "$deb: wrong name, version, section or architecture: $(dpkg-deb -f "$deb" Package Version Section Architecture)"
# dpkg-shlibdeps names the package of each library the programs link, found
# among the package architecture's libraries: plain names, no architecture.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 'libncursesw?6' libtinfo6 'libsdl2-2\.0-0' 'libstdc\+\+6' libcurl4; do
    grep -Eq "(^|, )$library( \(>= [^)]+\))?(,|$)" <<<"$depends" || fail "$deb: no dependency on $library"
done
! grep -q : <<<"$depends" || fail "$deb: a dependency names an architecture: $depends"
dpkg-deb -f "$deb" Depends | grep -q fonts-dejavu-core || fail "$deb: no dependency on the window's font"
expected=$(sort <<<"./usr/games/tenlanes
./usr/games/tenlanes-sim
$(desktop_files ./usr)
./usr/share/doc/tenlanes/README.md.gz
./usr/share/doc/tenlanes/changelog.Debian.gz
./usr/share/doc/tenlanes/copyright
$(linked_docs ./usr)
./usr/share/man/man6/tenlanes-sim.6.gz
./usr/share/man/man6/tenlanes.6.gz")
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$got" = "$expected" ] || fail "$deb holds other files:
$(diff <(echo "$expected") <(echo "$got"))"
dpkg-deb -x "$deb" "$work/deb-tree"
"$top/tests/package/readme_links.sh" "$work/deb-tree/usr/share/doc/tenlanes" ||
    fail "$deb: the README's links lead nowhere"
# Its warnings are shown; an error fails the test.
lintian_status=0
lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors on $deb"

if [ -n "$arch" ]; then
    echo "== the packaged tenlanes-sim under ${emulator[0]} =="
    dpkg-deb -x "$deb" "$work/unpacked"
    run_elsewhere "${emulator[@]}" "$work/unpacked/usr/games/tenlanes-sim" --seed 3 --ticks 50 --state >"$work/state"
    cmp -s "$work/state" "$work/state.expected" || fail "the packaged tenlanes-sim plays another game"
    echo "package-test: all checks of the $arch package passed"
    exit 0
fi

echo "== the server's Debian package =="
# A package of its own: the game's depends on none of the server's libraries
# (OpenSSL is both's: the game makes each server's player token with its
# HMAC, as libcurl already needs it).
for library in libsqlite3 libpqxx libboost libprometheus libicu; do
    ! grep -q "$library" <<<"$depends" || fail "$deb depends on the server's $library"
done
server_deb=$("$top/tools/package.sh" --server "${from[@]}" | tail -n 1)
[ "$(dpkg-deb -f "$server_deb" Package Version Architecture)" = "Package: tenlanes-server
Version: $version-1
Architecture: $(dpkg --print-architecture)" ] ||
    fail "$server_deb: wrong name, version or architecture: $(dpkg-deb -f "$server_deb" Package Version Architecture)"
server_depends=$(dpkg-deb -f "$server_deb" Depends)
echo "Depends: $server_depends"
for library in libc6 'libsqlite3-0' 'libpqxx-6\.4' 'libssl3' 'libprometheus-cpp-core1\.0' 'libstdc\+\+6'; do
    grep -Eq "(^|, )$library( \(>= [^)]+\))?(,|$)" <<<"$server_depends" || fail "$server_deb: no dependency on $library"
done
! grep -Eq 'libncurses|libsdl2' <<<"$server_depends" || fail "$server_deb depends on the game's libraries"
# The page the build was configured with, file for file, in the site folder.
web_page=$(sed -n 's/^TENLANES_WEB_PAGE:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$web_page" ] && [ -f "$web_page/index.html" ] && [ -f "$web_page/tenlanes.wasm" ] ||
    fail "$build has no page (TENLANES_WEB_PAGE): build it with tools/web.sh and configure with -DTENLANES_WEB_PAGE"
expected=$(sort <<<"./lib/systemd/system/tenlanes-server.service
./usr/bin/tenlanes-server
./usr/libexec/tenlanes-server/tenlanes-verify
./usr/share/doc/tenlanes-server/changelog.Debian.gz
./usr/share/doc/tenlanes-server/copyright
./usr/share/doc/tenlanes-server/examples/nginx/tenlanes-server.conf
./usr/share/man/man8/tenlanes-server.8.gz
$(files_under "$web_page" | sed 's|^\./|./usr/share/tenlanes-server/site/|')")
got=$(dpkg-deb -c "$server_deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$got" = "$expected" ] || fail "$server_deb holds other files:
$(diff <(echo "$expected") <(echo "$got"))"
dpkg-deb --fsys-tarfile "$server_deb" | tar -xO ./lib/systemd/system/tenlanes-server.service >"$work/unit"
# The proxy's site is the one tests/server/proxy_test.sh runs.
dpkg-deb --fsys-tarfile "$server_deb" | tar -xO ./usr/share/doc/tenlanes-server/examples/nginx/tenlanes-server.conf |
    cmp -s - "$top/packaging/nginx/tenlanes-server.conf" || fail "$server_deb: the nginx site is not packaging/nginx's"
for setting in DynamicUser=yes ProtectSystem=strict StateDirectory=tenlanes-server NoNewPrivileges=yes \
    EnvironmentFile=-/etc/default/tenlanes-server; do
    grep -qx "$setting" "$work/unit" || fail "the unit has no $setting"
done
page="$build/man/tenlanes-server.8"
warnings=$(groff -ww -man -z "$page" 2>&1) && [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
for option in $("$build/src/server/tenlanes-server" --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -Eq -- "^ +(-[a-zA-Z], )?$option( |$)" <<<"$text" || fail "$page has no entry for $option"
done
lintian_status=0
lintian --fail-on error "$server_deb" >"$work/lintian" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors on $server_deb"

echo "== the packaged server replays an upload =="
# Unpacked anywhere, it finds its replay program from its own folder. It
# refuses to run as root: as root it runs as nobody.
chmod 755 "$work"
dpkg-deb -x "$server_deb" "$work/server"
mkdir "$work/server-data"
as_server=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$work/server-data"
    as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
"${as_server[@]}" "$work/server/usr/bin/tenlanes-server" --listen 127.0.0.1:0 --database "$work/server-data/games.sqlite" \
    >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 600); do
    grep -q '^tenlanes-server listening on ' "$work/server.out" && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
server_url=$(sed -n 's/^tenlanes-server listening on //p' "$work/server.out")
[ -n "$server_url" ] || fail "the packaged server did not start: $(cat "$work/server.err")"
answer=$(curl -sS -H "Authorization: Bearer 0123456789abcdef0123456789abcdef" \
    --data-binary @"$top/tests/recordings/walls.keys" "${server_url}api/games?name=packaged")
grep -q '"waves":3,"seed":77,' <<<"$answer" || fail "the packaged server did not replay walls.keys: $answer"
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
trap cleanup EXIT

echo "== installing the packages =="
if [ "$(id -u)" -ne 0 ]; then
    echo "package-test: not root: the packages are not installed and removed (dpkg -i, dpkg --purge)"
    exit 0
fi
for package in tenlanes tenlanes-server; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        echo "package-test: a $package package is already installed here: left alone, not tested"
        exit 0
    fi
done
installed_here=yes
dpkg -i "$deb" "$server_deb" >/dev/null
[ "$(run_elsewhere /usr/games/tenlanes --version)" = "tenlanes $version" ] ||
    fail "/usr/games/tenlanes gives another version"
# Any user can run it, from any folder.
[ "$(cd / && runuser -u nobody -- /usr/games/tenlanes-sim --seed 3 --ticks 50 --state)" = "$(cat "$work/state.expected")" ] ||
    fail "/usr/games/tenlanes-sim run by nobody plays another game"
[ "$(man -w tenlanes)" = /usr/share/man/man6/tenlanes.6.gz ] || fail "man -w tenlanes finds no page"
[ "$(man -w tenlanes-sim)" = /usr/share/man/man6/tenlanes-sim.6.gz ] || fail "man -w tenlanes-sim finds no page"
[ "$(man -w tenlanes-server)" = /usr/share/man/man8/tenlanes-server.8.gz ] || fail "man -w tenlanes-server finds no page"
# systemd's own reading of the installed unit: its settings and ExecStart.
systemd-analyze verify /lib/systemd/system/tenlanes-server.service || fail "systemd-analyze finds fault with the unit"
echo "== the installed server, as its unit starts it, and the installed game as its client =="
"$top/tests/package/installed_server.sh" "$build" "$top/README.md" || fail "the installed packages do not work together"
dpkg --purge tenlanes tenlanes-server >/dev/null
installed_here=
for path in /usr/games/tenlanes /usr/games/tenlanes-sim /usr/share/man/man6/tenlanes.6.gz /usr/share/doc/tenlanes \
    /usr/bin/tenlanes-server /usr/share/tenlanes-server /lib/systemd/system/tenlanes-server.service; do
    [ ! -e "$path" ] || fail "$path is left after dpkg --purge"
done
echo "package-test: all checks passed"
