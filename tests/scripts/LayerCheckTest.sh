#!/bin/bash
# scripts/layer-check.sh on small trees made here, one include each: a row
# per case with the file, what it includes and whether that is a leak. Then
# the real tree, which must keep to its layers.
# Usage: LayerCheckTest.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
cases=(
    # file | include | leak?
    "platform/Window.cpp|resources/DialogTemplates.h|leak"
    "platform/Resources.cpp|platform/Dialog.h|ok"
    "platform/Resources.cpp|Beside.h|ok"
    "ircode/formats/Json.cpp|ircode/protocols/Protocols.h|ok"
    "ircode/protocols/MatchText.cpp|ircode/formats/Json.h|leak"
    "ircode/protocols/IrpDecode.cpp|ircode/analysis/DurationTable.h|ok"
    "ircode/Signal.cpp|platform/Clock.h|leak"
    "capture/Learn.cpp|learner/LinkWords.h|ok"
    "capture/Learn.cpp|sim/DeviceModel.h|leak"
    "sim/DeviceModel.cpp|learner/LinkWords.h|leak"
    "sim/DeviceModel.cpp|ircode/Signal.h|ok"
    "lirc/Session.cpp|learner/LinkWords.h|leak"
    "lirc/Receiving.cpp|learner/IrLearner.h|ok"
    "lirc/Driver.cpp|cli/core/SubFnCopy.h|leak"
    "cli/core/TextReport.h|resources/DialogTemplates.h|leak"
    "cli/CmdLearn.cpp|learner/LinkWords.h|ok"
    "cli/CmdLearn.cpp|tests/support/Fixture.h|leak"
    "web/Server.cpp|cli/Options.h|leak"
    "web/Server.cpp|learner/IrLearner.h|ok"
)
for row in "${cases[@]}"; do
    IFS='|' read -r file include want <<<"$row"
    tree=$work/tree
    rm -rf "$tree"
    mkdir -p "$tree/cmake" "$tree/$(dirname "$file")"
    printf 'set(IRLEARNER_PUBLIC_HEADERS\n    learner/IrLearner.h\n    platform/Dialog.h)\n' \
        >"$tree/cmake/PublicHeaders.cmake"
    printf '// a fixture\n#include <vector>\n#include "%s"\n' "$include" >"$tree/$file"
    status=0
    out=$("$source_dir/scripts/layer-check.sh" "$tree" 2>&1) || status=$?
    if [[ $want == leak ]]; then
        [[ $status == 1 ]] || fail "$file including $include: exit $status, not a leak: $out"
        grep -qx "$file:3: includes $include" <<<"$out" || fail "$file including $include: the leak is not named: $out"
    else
        [[ $status == 0 ]] || fail "$file including $include: called a leak: $out"
    fi
done
"$source_dir/scripts/layer-check.sh" "$source_dir" >/dev/null || fail "the tree leaks: $("$source_dir/scripts/layer-check.sh" "$source_dir" 2>&1)"
