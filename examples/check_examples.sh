#!/usr/bin/env bash
# Runs every example in a scratch folder under BUILD_DIR and compares its
# INTENSI.ALB with the example's reference/INTENSI.ALB, digit for digit as
# printed. INTENSI.ALB carries no date or time, so the whole file is
# compared; only line ends (LF or CR LF) do not count.
#
#   examples/check_examples.sh BUILD_DIR            check every example
#   examples/check_examples.sh BUILD_DIR --update   rewrite the references
#
# --update is for a deliberate change of the physics: run it, look at the
# differences with `git diff examples`, and say in the commit why they change.
set -uo pipefail

usage() {
  echo "usage: $0 BUILD_DIR [--update]" >&2
  exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
build=$1
update=0
if [ $# -eq 2 ]; then
  [ "$2" = --update ] || usage
  update=1
fi
for program in layerbuild skyadd; do
  if [ ! -x "$build/$program" ]; then
    echo "$build/$program not found: build the programs first (make build)" >&2
    exit 2
  fi
done
here=$(cd "$(dirname "$0")" && pwd)

passed=0
failed=0
for dir in "$here"/*/; do
  name=$(basename "$dir")
  [ -f "$dir/namlist.int" ] || continue
  log="$build/example-$name.log"
  result="$build/example-$name/INTENSI.ALB"
  reference="$dir/reference/INTENSI.ALB"
  if ! "$here/run_example.sh" "$build" "$name" > "$log" 2>&1; then
    echo "FAIL  $name: the run stopped; the last lines of $log:"
    tail -n 5 "$log" | sed 's/^/      /'
    failed=$((failed + 1))
  elif [ $update -eq 1 ]; then
    mkdir -p "$dir/reference"
    cp "$result" "$reference"
    echo "new   $name: reference/INTENSI.ALB rewritten"
    passed=$((passed + 1))
  elif [ ! -f "$reference" ]; then
    echo "FAIL  $name: no reference/INTENSI.ALB (make one with --update)"
    failed=$((failed + 1))
  elif diff <(tr -d '\r' < "$reference") <(tr -d '\r' < "$result") > "$log.diff"; then
    echo "ok    $name"
    passed=$((passed + 1))
  else
    echo "FAIL  $name: INTENSI.ALB differs from the reference (< reference, > this run):"
    sed 's/^/      /' "$log.diff"
    failed=$((failed + 1))
  fi
done
echo "examples: $passed passed, $failed failed"
[ $failed -eq 0 ]
