#!/usr/bin/env bash
# Packs tenlanes-server from a tree built by tools/package.sh as the Debian
# package tenlanes-server, with the page the tree was configured with
# (TENLANES_WEB_PAGE), and prints its path. (tools/package.sh --server
# calls it; CPack makes the game's package from the same tree.)
#   tools/package-server.sh TOP BUILD
set -euo pipefail
top=$1
dir=$2
version=$(sed -n '1s/^tenlanes (\([^)]*\)).*/\1/p' "$top/packaging/debian/changelog")
maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$top/packaging/debian/changelog" | head -n 1)
deb_arch=$(dpkg --print-architecture)
stage="$dir/server-package"
rm -rf "$stage" "$dir"/tenlanes-server_*.deb
DESTDIR="$stage" cmake --install "$dir" --component server --strip >/dev/null
# The server and the program it replays uploads in.
programs=("$stage/usr/bin/tenlanes-server" "$stage/usr/libexec/tenlanes-server/tenlanes-verify")
for program in "${programs[@]}"; do
    objcopy --remove-section=.comment "$program"
done
# The unit serves the page with --site: without it every address the game
# prints would answer 404.
[ -f "$stage/usr/share/tenlanes-server/site/index.html" ] || {
    echo "package-server: $dir has no page: build it (tools/web.sh) and configure with -DTENLANES_WEB_PAGE=build/web" >&2
    exit 1
}
# dpkg-shlibdeps names the packages of the libraries the server links; it
# wants a debian/control to read, even one this small.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir "$shlibs/debian"
printf 'Source: tenlanes\n\nPackage: tenlanes-server\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "${programs[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package-server: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
mkdir "$stage/DEBIAN"
(cd "$stage" && find usr lib -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
cat >"$stage/DEBIAN/control" <<EOF
Package: tenlanes-server
Version: $version
Architecture: $deb_arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: net
Priority: optional
Description: online score tables for Ten Lanes, every game replayed
 tenlanes-server keeps the Ten Lanes score tables on the web. A player
 sends the recording of a game; the server replays it with the game's own
 rules and counts the waves it lasted, so that no score is taken on trust.
 It offers the tables and the game of the day over HTTP, serves the game's
 page (which this package holds) to play, submit, share and watch games,
 and keeps its games in SQLite or in PostgreSQL shared by several servers.
 A systemd unit runs it sandboxed as a user of its own.
EOF
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
deb="$dir/tenlanes-server_${version}_${deb_arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
