#!/usr/bin/env bash
# Runs the Google Benchmark programs, then times both programs end to end on
# the bundled example case.
set -euo pipefail
build=${1:-build}
"$build/bench/skyrt_bench" --benchmark_min_time=0.2
here=$(cd "$(dirname "$0")/.." && pwd)
work="$build/bench-run"
rm -rf "$work"; mkdir -p "$work"
cp "$here/examples/titan_lambert"/* "$work/"
cd "$work"
for prog in layerbuild skyadd; do
  start=$EPOCHREALTIME
  "../$prog" >/dev/null
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v p="$prog" 'BEGIN { printf "%s: %.3f s\n", p, b - a }'
done
