# Shared by the terminal tests that compare what the real game showed with
# the simulator's frames. Sourced after lib.sh; the sourcing script sets `sim`
# (the tenlanes-sim program) first.
#
# A picture is the 25 rows of characters of an 80 x 25 screen, each row with
# its trailing blanks cut off, as tmux's capture-pane gives them.

# sim_screens OUT SIM_ARGUMENT...: runs tenlanes-sim --frames and writes to
# OUT each frame's header line followed by its 25 rows of characters (the
# colour rows are left out). Gives the simulator's exit status.
sim_screens() {
    local out=$1
    shift
    "$sim" --frames "$@" >"$out.raw"
    local status=$?
    awk '/^frame / { row = 0; print; next }
         { if (++row <= 25) { sub(/ +$/, ""); print } }' "$out.raw" >"$out"
    rm -f "$out.raw"
    return "$status"
}

# last_sim_screen FILE: the last frame of a sim_screens file.
last_sim_screen() { tail -n 25 "$1"; }

# sim_screens_include FILE PICTURE [ROWS]: some frame of a sim_screens file
# shows the picture: its first ROWS rows (all 25 when not given).
sim_screens_include() {
    SHOWN=$2 awk -v rows="${3:-25}" '
        /^frame / { picture = ""; n = 0; next }
        ++n <= rows { picture = picture $0 "\n" }
        n == 25 && picture == ENVIRON["SHOWN"] "\n" { found = 1 }
        END { exit !found }' "$1"
}

# outside_pause_panel: the picture on standard input with the cells of the
# pause panel (rows 7 to 13, columns 8 to 31) left out.
outside_pause_panel() {
    awk 'NR >= 8 && NR <= 14 { $0 = sprintf("%-80s", $0); $0 = substr($0, 1, 8) substr($0, 33) }
         { sub(/ +$/, ""); print }'
}

# same_picture CASE WHAT EXPECTED SHOWN: the two pictures are the same;
# otherwise a failure that shows where they differ.
same_picture() {
    [ "$3" = "$4" ] || fail "$1" "$2 differs (< expected, > shown):
$(diff <(echo "$3") <(echo "$4"))"
}

title_is() { [ "$(pane_flag "$1" '#{pane_title}')" = "$2" ]; }

# last_picture CASE: the last picture the game showed before it gave the
# terminal back, or before it was killed. Its output up to where curses began
# to close the screen (it clears the bottom row in the default colours, then
# leaves the alternate screen), or else up to the pane's own PANE-DONE, is
# played into a fresh pane of the same size, which is then read; a title set
# after it says that the pane has taken in every byte.
last_picture() {
    local name=$1 dir="$work/$1" offset
    offset=$(grep -abo $'\e\\[39;49m\e\\[K\e\\[25;1H' "$dir/output" | tail -n 1 | cut -d: -f1)
    [ -n "$offset" ] || offset=$(grep -abo PANE-DONE "$dir/output" | tail -n 1 | cut -d: -f1)
    if [ -z "$offset" ]; then
        fail "$name" "the game has not ended"
        return 1
    fi
    head -c "$offset" "$dir/output" >"$dir/shown.bytes"
    tmux_ new-session -d -s "$name-shown" -x 80 -y 25 \
        "stty raw -echo; cat '$dir/shown.bytes'; printf '\\033]2;%s\\033\\\\' all-shown; exec tmux wait-for never"
    poll 60 title_is "$name-shown" all-shown || {
        fail "$name" "the game's output could not be played back"
        return 1
    }
    screen "$name-shown"
}

# after_screen_restored CASE: what the terminal received after the game last
# switched back from the alternate screen (the lines it printed on its way
# out, then the pane's PANE-DONE), with carriage returns dropped.
after_screen_restored() {
    local dir="$work/$1" offset
    offset=$(grep -abo $'\e\\[?1049l' "$dir/output" | tail -n 1 | cut -d: -f1)
    [ -n "$offset" ] || return 1
    tail -c +$((offset + 1)) "$dir/output" | tr -d '\r' |
        sed -e 's/^\x1b\[?1049l//' -e 's/^\x1b\[23;0;0t//' -e 's/\x1b\[?1l\x1b>//g'
}
