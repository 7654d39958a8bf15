#!/usr/bin/env bash
# Checks that every relative link of an installed README leads to an
# installed file: its markdown links and its pictures' and anchors' (src=,
# href=) addresses, then those of every markdown document it leads to, each
# read from where it is installed, inside the README's folder.
#   tests/package/readme_links.sh DOCDIR    (DOCDIR holds README.md or README.md.gz)
set -euo pipefail
docdir=$(cd "$1" && pwd -P)

fail() {
    echo "readme_links: $*" >&2
    exit 1
}

# The text of an installed document, compressed or not.
text_of() { if [[ $1 == *.gz ]]; then zcat -- "$1"; else cat -- "$1"; fi; }

# The relative addresses a document links to, one a line, without their
# "#place" (a link to a place in the same document is none).
links_of() {
    text_of "$1" | grep -oE '\]\([^) ]+\)|(src|href)="[^"]+"' |
        sed -E 's/^\]\(//; s/^(src|href)="//; s/[)"]$//; s/#.*$//' |
        grep -vE '^$|^[A-Za-z][A-Za-z0-9+.-]*:|^/' || true
}

readme=
for name in README.md README.md.gz; do
    [ -f "$docdir/$name" ] && readme="$docdir/$name"
done
[ -n "$readme" ] || fail "no README.md or README.md.gz in $docdir"

checked=0
unread=("$readme")
declare -A seen=()
while [ "${#unread[@]}" -gt 0 ]; do
    document=${unread[0]}
    unread=("${unread[@]:1}")
    folder=$(dirname "$document")
    while IFS= read -r target; do
        where=$(realpath -m -- "$folder/$target")
        [[ $where == "$docdir"/* ]] || fail "${document#"$docdir"/} links to $target, outside $docdir"
        [ -f "$where" ] && [ ! -L "$where" ] ||
            fail "${document#"$docdir"/} links to $target: no such file is installed ($where)"
        checked=$((checked + 1))
        if [[ $where == *.md ]] && [ -z "${seen[$where]:-}" ]; then
            seen[$where]=1
            unread+=("$where")
        fi
    done < <(links_of "$document")
done
[ "$checked" -gt 0 ] || fail "$readme has no relative link at all: is it the README?"
echo "readme_links: the $checked relative links of ${readme#"$docdir"/} and the ${#seen[@]} documents it leads to lead to installed files"
