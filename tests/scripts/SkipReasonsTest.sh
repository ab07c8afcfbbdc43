#!/bin/bash
# `make test` on a build of its own whose one test skips (a test program of
# this build, told to look for its corpus where there is none): the run ends
# with the reason the test gave, and its exit status is ctest's.
# Usage: SkipReasonsTest.sh SOURCE_DIR TEST_PROGRAM WORK_DIR
set -euo pipefail
source_dir=$1 program=$2 work=$3
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
rm -rf "$work"
mkdir -p "$work/src"
cat >"$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(skips NONE)
enable_testing()
add_test(NAME corpus.skips COMMAND $program --gtest_filter=RepeatSearchTest.FastAgreesWithPlainOnTheCorpusCaptures)
set_tests_properties(corpus.skips PROPERTIES ENVIRONMENT IRLEARNER_CORPUS=$work/no-corpus
                     SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
add_test(NAME passes COMMAND true)
add_test(NAME fails COMMAND \${FAILS})
CMAKE
for fails in true false; do
    cmake -S "$work/src" -B "$work/build" -G Ninja -DFAILS=$fails >/dev/null
    status=0
    out=$(make -C "$source_dir" --no-print-directory test BUILD="$work/build" 2>&1) || status=$?
    grep -q 'corpus.skips (Skipped)' <<<"$out" || fail "the test did not skip: $out"
    grep -q '^  corpus.skips: corpus not found (set IRLEARNER_CORPUS)$' <<<"$out" ||
        fail "make test does not say why corpus.skips skipped: $out"
    ! grep -Eq '^  (passes|fails):' <<<"$out" || fail "a test that ran is listed as skipped: $out"
    if [[ $fails == false ]]; then [[ $status != 0 ]] || fail "a failed test, and make test exits 0"; else
        [[ $status == 0 ]] || fail "make test exits $status: $out"; fi
done
