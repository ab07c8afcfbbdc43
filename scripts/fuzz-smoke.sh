#!/bin/sh
# Runs every fuzz target of a fuzz build for a short time from its seed
# corpus and fails on the first finding (crash, hang, leak or failed check).
# Usage: scripts/fuzz-smoke.sh <builddir> [seconds per target, default 15]
set -eu
build=${1:?usage: fuzz-smoke.sh <builddir> [seconds]}
seconds=${2:-15}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/irlearner-fuzz-smoke.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

found=0
failed=""
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  found=$((found + 1))
  mkdir -p "$work/$name"
  seeds="$root/fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds=""
  regressions="$root/tests/data/fuzz-regressions/$name"
  [ -d "$regressions" ] || regressions=""
  # The new corpus goes to a scratch folder; the seeds stay as committed.
  # A fixed seed: a run explores the same inputs every time, so CI is repeatable.
  if "$target" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$work/$name-" "$work/$name" $seeds $regressions >"$work/$name.log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
    echo "fuzz $name: ${runs:-?} runs in ${seconds}s, no finding"
  else
    echo "fuzz $name: FINDING" >&2
    grep -a -E "finding:|ERROR:|SUMMARY:|Test unit written" "$work/$name.log" >&2 || tail -20 "$work/$name.log" >&2
    for artifact in "$work/$name"-*; do
      [ -f "$artifact" ] && cp "$artifact" "$build/" && echo "  input kept as $build/${artifact##*/}" >&2
    done
    failed="$failed $name"
  fi
done
if [ "$found" -eq 0 ]; then
  echo "fuzz-smoke: no fuzz targets in $build/fuzz" >&2
  exit 1
fi
if [ -n "$failed" ]; then
  echo "fuzz-smoke: findings in$failed" >&2
  exit 1
fi
