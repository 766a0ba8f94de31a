#!/usr/bin/env bash
# Runs the Google Benchmark programs, then times both programs end to end on
# the bundled example case; the layer program also in its classic mode,
# when it has the option.
set -euo pipefail
build=${1:-build}
"$build/bench/skyrt_bench" --benchmark_min_time=0.2
here=$(cd "$(dirname "$0")/.." && pwd)
work="$build/bench-run"
rm -rf "$work"; mkdir -p "$work"
cp "$here/examples/titan_lambert"/* "$work/"
cd "$work"
# Seconds one run takes, printed with a label.
timed() {
  local label=$1; shift
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v p="$label" 'BEGIN { printf "%s: %.3f s\n", p, b - a }'
}
timed layerbuild ../layerbuild
timed skyadd ../skyadd
# Asked in an empty folder, so that a program without the option cannot run a case.
mkdir -p help && if (cd help && ../../layerbuild --help </dev/null 2>&1) | grep -q -- --classic; then
  timed "layerbuild --classic" ../layerbuild --classic
  timed "skyadd (classic layers)" ../skyadd
else
  echo "layerbuild --classic: not timed (this layerbuild has no --classic option)"
fi
