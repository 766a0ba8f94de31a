#!/usr/bin/env bash
# Throughput of a sweep: the bundled example's case at N wavelengths (64 by
# default), run as one serial run and as a split run with --jobs equal to
# the cores, against the time of one case alone.
#   bench/bench_sweep.sh [BUILD_DIR] [CASES] [JOBS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cases=${2:-64}
jobs=${3:-$(nproc)}
here=$(cd "$(dirname "$0")/.." && pwd)
work="$build/bench-sweep"
rm -rf "$work"
mkdir -p "$work/one" "$work/run"
cp "$here/examples/titan_lambert"/* "$work/one/"
cp "$here/examples/titan_lambert"/* "$work/run/"
# One group per wavelength after the example's own: each its own band.
for ((k = 1; k < cases; ++k)); do
  awk -v k="$k" 'BEGIN { w = 0.62 + 0.002 * k;
    printf "&PFUNCS WAVL = %.4f, WAVLMIN = %.4f, WAVLMAX = %.4f /\n", w, w - 0.001, w + 0.001 }'
done >> "$work/run/namlist.int"

seconds() { local start=$EPOCHREALTIME; "$@" >/dev/null; awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'; }

one=$(cd "$work/one" && seconds sh -c "'$build/layerbuild' && '$build/skyadd'")
serial=$(cd "$work/run" && seconds sh -c "'$build/layerbuild' && '$build/skyadd'")
sweep=$(seconds "$here/tools/skyrt-sweep" run "$work/split" --from "$work/run" --jobs "$jobs" --bin "$build")
cmp -s "$work/run/INTENSI.ALB" "$work/split/INTENSI.ALB" || { echo "the merged INTENSI.ALB differs" >&2; exit 1; }

awk -v n="$cases" -v j="$jobs" -v one="$one" -v serial="$serial" -v sweep="$sweep" 'BEGIN {
  printf "one case:                     %6.2f s\n", one
  printf "%d cases, serial run:         %6.2f s (%.1f cases)\n", n, serial, serial / one
  printf "%d cases, sweep --jobs %d:    %6.2f s (%.1f cases; the bound n/cores + 2 is %.1f)\n", n, j, sweep, sweep / one, n / j + 2
}'
