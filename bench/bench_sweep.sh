#!/usr/bin/env bash
# Throughput of a sweep: the bundled example's case at N wavelengths (64 by
# default), run as one serial run and as a split run with --jobs equal to
# the cores, against the time of one case alone on one core (the share of
# the machine each case of the sweep gets) and on every core.
#   bench/bench_sweep.sh [BUILD_DIR] [CASES] [JOBS] [CASE_FOLDER]
# CASE_FOLDER holds a run of one group (default examples/titan_lambert;
# bench/cases/titan30_256 is a case of 30 layers).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cases=${2:-64}
jobs=${3:-$(nproc)}
here=$(cd "$(dirname "$0")/.." && pwd)
case_folder=$(cd "${4:-$here/examples/titan_lambert}" && pwd)
work="$build/bench-sweep"
rm -rf "$work"
mkdir -p "$work/one" "$work/run"
cp -r "$case_folder"/* "$work/one/"
cp -r "$case_folder"/* "$work/run/"
# One group per wavelength after the example's own: each its own band.
for ((k = 1; k < cases; ++k)); do
  awk -v k="$k" 'BEGIN { w = 0.62 + 0.002 * k;
    printf "&PFUNCS WAVL = %.4f, WAVLMIN = %.4f, WAVLMAX = %.4f /\n", w, w - 0.001, w + 0.001 }'
done >> "$work/run/namlist.int"

seconds() { local start=$EPOCHREALTIME; "$@" >/dev/null; awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'; }

pair="'$build/layerbuild' && '$build/skyadd'"
one=$(cd "$work/one" && seconds sh -c "$pair --threads 1")
one_all=$(cd "$work/one" && seconds sh -c "$pair")
serial=$(cd "$work/run" && seconds sh -c "$pair")
sweep=$(seconds "$here/tools/skyrt-sweep" run "$work/split" --from "$work/run" --jobs "$jobs" --bin "$build")
cmp -s "$work/run/INTENSI.ALB" "$work/split/INTENSI.ALB" || { echo "the merged INTENSI.ALB differs" >&2; exit 1; }
# The same cases as plain processes, the same number at a time, as the
# sweep runs them, without its split and merge: what the machine itself gives.
plain=$(cd "$work/split" && seconds sh -c "ls -d [0-9]* | xargs -P $jobs -I{} sh -c 'cd {} && $pair --threads 1'")
rm -f "$work"/run/TAPE10I.DAT "$work"/split/*/TAPE10I.DAT  # 24 MB a case

awk -v n="$cases" -v j="$jobs" -v one="$one" -v all="$one_all" -v serial="$serial" -v sweep="$sweep" -v plain="$plain" 'BEGIN {
  printf "one case, skyadd on one thread:    %6.2f s\n", one
  printf "one case, skyadd on every core:    %6.2f s\n", all
  printf "%d cases, serial run:              %6.2f s (%.1f case times)\n", n, serial, serial / one
  printf "%d cases, sweep --jobs %d:         %6.2f s (%.1f case times; n / cores + 2 = %.1f)\n", n, j, sweep, sweep / one, n / j + 2
  printf "%d cases, plain processes, %d at once: %6.2f s (%.1f case times)\n", n, j, plain, plain / one
}'
