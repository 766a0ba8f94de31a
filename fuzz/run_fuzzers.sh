#!/usr/bin/env bash
# Runs every harness of a fuzz build for the same number of seconds, all at
# once, each from its seed corpus in fuzz/corpus/<name> and its own working
# corpus under the build folder (kept between runs, so coverage grows).
# Prints one line per harness; a finding leaves its input in
# <build>/fuzz-artifacts and its report in <build>/fuzz-logs, and the
# script then fails.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/fuzz-logs" "$build/fuzz-artifacts"

# The database harness takes records of 3900 bytes, a case part of two
# levels and four Fourier terms is 22 kB; text files stay short.
max_len() { case $1 in layer_database) echo 131072 ;; case_part) echo 32768 ;; *) echo 16384 ;; esac; }

names=()
pids=()
for seeds in "$here"/corpus/*/; do
  name=$(basename "$seeds")
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  # -timeout: an input that takes 10 s is a hang; -rss_limit_mb: runaway memory.
  "$build/fuzz/fuzz_$name" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$(max_len "$name")" -artifact_prefix="$build/fuzz-artifacts/$name-" -print_final_stats=1 \
    >"$build/fuzz-logs/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done

failed=0
for k in "${!names[@]}"; do
  name=${names[$k]}
  log="$build/fuzz-logs/$name.log"
  if wait "${pids[$k]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$name: clean, ${runs:-?} runs in ${seconds} s"
  else
    failed=1
    echo "fuzz_$name: FINDING (report in $log)"
    grep -E "skyrt fuzz finding|ERROR: |runtime error|SUMMARY|Test unit written" "$log" | head -n 8
  fi
done
exit $failed
