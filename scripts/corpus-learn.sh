#!/bin/bash
# Learns every capture of the shared corpus through the irlearner command, in
# real time: `irlearner sim --signal FILE` on a pseudo-terminal, then
# `irlearner --port PTY learn --format json`, once per sample rate (1 to 3)
# and per signal optimisation (on, off). One JSON file per run, so that two
# builds can be compared with `diff -r`.
# Usage: scripts/corpus-learn.sh <irlearner> <outdir> [jobs, default 4] [corpus.tsv]
# (the corpus: $IRLEARNER_CORPUS, else ../shared/corpus beside the repository)
set -eu
cli=$(realpath "${1:?usage: corpus-learn.sh <irlearner> <outdir> [jobs] [corpus.tsv]}")
out=${2:?usage: corpus-learn.sh <irlearner> <outdir> [jobs] [corpus.tsv]}
jobs=${3:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
tsv=${4:-${IRLEARNER_CORPUS:-$root/../shared/corpus}/raw-signals.tsv}
[ -f "$tsv" ] || { echo "corpus-learn: no corpus at $tsv" >&2; exit 2; }
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d "${TMPDIR:-/tmp}/irlearner-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# One signal file per capture: the carrier and duty line, then the durations.
tail -n +2 "$tsv" | while IFS=$'\t' read -r id source hz duty durations; do
  printf 'carrier=%s duty=%s\n%s\n' "$hz" "$duty" "$durations" >"$work/$id.sig"
done

# One learn: the simulator's pty path is the first line it prints; the key is
# pressed a moment after the learner arms. The simulator is stopped by its pid.
learn_one() {
  local cli=$1 work=$2 out=$3 id=$4 rate=$5 opt=$6
  local name="$id-rate$rate-opt$opt" dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  printf '[IR Learner]\nSampleRate=%s\nSignalOptimization=%s\n' "$rate" "$opt" >"$dir/profile.ini"
  "$cli" --quiet sim --signal "$work/$id.sig" --press-after 0.2 >"$dir/sim.out" 2>/dev/null </dev/null &
  local sim=$! pty=""
  while [ -z "$pty" ] && kill -0 "$sim" 2>/dev/null; do
    sleep 0.02
    pty=$(head -n 1 "$dir/sim.out")
  done
  "$cli" --quiet --profile "$dir/profile.ini" --port "$pty" learn --format json --continuous \
    >"$out/$name.json" 2>"$dir/err" </dev/null || true
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  rm -rf "$dir"
}
export -f learn_one

for rate in 1 2 3; do
  for opt in 0 1; do
    for sig in "$work"/*.sig; do
      id=${sig##*/}
      echo "${id%.sig} $rate $opt"
    done
  done
done | xargs -P "$jobs" -L 1 bash -c 'learn_one "$0" "$1" "$2" $3 $4 $5' "$cli" "$work" "$out"

echo "corpus-learn: $(ls "$out" | wc -l) results in $out"
