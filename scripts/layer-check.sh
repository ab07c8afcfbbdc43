#!/bin/bash
# Holds the layers: every quoted include of a tracked source names a folder
# its own folder may stand on. The rules are rows below; the driver's public
# face is the list in cmake/PublicHeaders.cmake, so a host's headers and the
# plugin's allowance are one list.
# Usage: scripts/layer-check.sh [TREE]   (exit 1 and one line per leak)
set -euo pipefail
# The rows hold "*" and folder names: no file name expansion.
set -f
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$tree"

driver="learner/ capture/ transmit/ firmware/ fnmodel/ resources/"
public=$(sed -n 's|^ *\([a-z]*/[A-Za-z/]*\.h\)\( *)\)\?$|\1|p' cmake/PublicHeaders.cmake 2>/dev/null | tr '\n' ' ')

# folder (the longest that matches a file wins) | what it may include: a
# folder ends in /, a header is named whole, "*" is anything, and an entry
# after "!" is refused whatever else the row allows.
rules=(
    "platform/|platform/"
    "ircode/|ircode/"
    "ircode/protocols/|!ircode/formats/ ircode/"
    "learner/|platform/ ircode/ $driver"
    "capture/|platform/ ircode/ $driver"
    "transmit/|platform/ ircode/ $driver"
    "firmware/|platform/ ircode/ $driver"
    "fnmodel/|platform/ ircode/ $driver"
    "resources/|platform/ ircode/ $driver"
    "sim/|platform/ ircode/ sim/"
    "codedb/|codedb/ ircode/"
    "lirc/|lirc/ ircode/ platform/ capture/CaptureSession.h $public"
    "cli/core/|cli/core/ ircode/ platform/ $public"
    "cli/|!tests/ *"
)
# A folder without a row of its own (a service, a tool) may use anything
# below the command but the command itself.
other="!cli/ !tests/ *"

rule_for() {
    local file=$1 best="" allowed=$other row folder
    for row in "${rules[@]}"; do
        folder=${row%%|*}
        if [[ $file == "$folder"* && ${#folder} -gt ${#best} ]]; then
            best=$folder
            allowed=${row#*|}
        fi
    done
    echo "$allowed"
}

matches() {
    local entry=$1 header=$2
    [[ $entry == "*" ]] && return 0
    if [[ $entry == */ ]]; then [[ $header == "$entry"* ]]; else [[ $header == "$entry" ]]; fi
}

may_include() {
    local allowed=$1 header=$2 entry
    for entry in $allowed; do
        [[ $entry == !* ]] && matches "${entry#!}" "$header" && return 1
    done
    for entry in $allowed; do
        [[ $entry != !* ]] && matches "$entry" "$header" && return 0
    done
    return 1
}

# The tracked files of a checkout; every file of a tree that is not one.
if [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$tree" ]]; then
    files=$(git ls-files '*.cpp' '*.h')
else
    files=$(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||')
fi
files=$(grep -Ev '^(tests|bench|fuzz|build[^/]*)/' <<<"$files" || true)
leaks=0
for file in $files; do
    [[ -f $file ]] || continue
    allowed=$(rule_for "$file")
    while IFS=: read -r line header; do
        # A header beside the file, named without its folder, is its own.
        [[ $header == */* ]] || continue
        if ! may_include "$allowed" "$header"; then
            echo "$file:$line: includes $header"
            leaks=$((leaks + 1))
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
        sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done
if [[ $leaks -gt 0 ]]; then
    echo "layer-check: a folder includes what its layer may not use (the rows are in $0)" >&2
    exit 1
fi
echo "layer-check: every include keeps to its layer"
