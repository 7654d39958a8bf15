#!/usr/bin/env bash
# Checks that every folder under src/ includes only itself and the folders
# below it (protocol/, the bounds and facts every side holds to, lies below
# them all and includes nothing), and that the game's layers see no more of the platform than its
# seam, platform/terminal.h. The build enforces the same through the layer
# libraries; this says it in one page and names every include that is wrong.
#   tools/check-layers.sh [SRC]     (SRC defaults to the src/ beside tools/)
set -euo pipefail
src=${1:-"$(cd "$(dirname "$0")/.." && pwd)/src"}

# Folder: the folders its files may include, bottom of the program first.
declare -A allowed=(
    [protocol]="protocol"
    [platform]="protocol platform"
    [state]="protocol state"
    [enemies]="protocol state platform enemies"
    [units]="protocol state platform enemies units"
    [ui]="protocol state platform enemies units ui"
    [game]="protocol state platform enemies units ui game"
    [screens]="protocol state platform screens"
    [cli]="protocol cli"
    [key_files]="protocol state platform cli key_files"
    [run]="protocol state platform enemies units ui game cli key_files run"
    [player_files]="protocol state platform cli key_files player_files"
    [online_client]="protocol state platform cli key_files player_files online_client"
    [app]="protocol state platform enemies units ui game screens cli key_files run player_files online_client app"
    [sim]="protocol state platform enemies units ui game cli key_files run sim"
    [web]="protocol state platform enemies units ui game screens cli key_files run web"
    [server]="protocol state platform enemies units ui game cli key_files run server"
)

bad=0
while IFS=: read -r file line text; do
    folder=${file#"$src"/}
    folder=${folder%%/*}
    # bash's own match: a process per include line took most of a minute.
    [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]] || continue
    target=${BASH_REMATCH[1]}
    [[ $target == */* ]] || continue  # a header of the same folder
    top=${target%%/*}
    if [[ -z ${allowed[$folder]+set} ]]; then
        echo "$file:$line: folder '$folder' has no place in the layers" >&2
        bad=1
    elif [[ " ${allowed[$folder]} " != *" $top "* ]]; then
        echo "$file:$line: '$folder' may not include '$target'" >&2
        bad=1
    elif [[ $top == platform && $folder =~ ^(state|enemies|units|ui|game|screens)$ &&
            ! $target =~ ^platform/(terminal|key_codes|program_keys|program_screens)\.h$ ]]; then
        echo "$file:$line: the game sees only the seam, not '$target'" >&2
        bad=1
    fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src" --include='*.h' --include='*.cpp')

if [ "$bad" -ne 0 ]; then
    echo "includes run the wrong way; see the layers in src/CMakeLists.txt" >&2
    exit 1
fi
echo "every include runs downward"
