#!/usr/bin/env bash
# Runs both programs on one bundled example in a scratch folder under the
# build folder (each program told the folder with -C) and shows where the
# outputs are and the albedo table.
# The example's input files are copied; its README.md and reference/ stay.
set -euo pipefail
build=${1:-build}
name=${2:-titan_lambert}
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$here/$name/namlist.int" ]; then
  echo "no example '$name'; the examples are:" >&2
  for d in "$here"/*/; do [ -f "$d/namlist.int" ] && echo "  $(basename "$d")" >&2; done
  exit 2
fi
work="$build/example-$name"
rm -rf "$work"
mkdir -p "$work"
for f in "$here/$name"/*; do
  [ -f "$f" ] && [ "$(basename "$f")" != README.md ] && cp "$f" "$work/"
done
echo "== layerbuild in $work"
"$build/layerbuild" -C "$work"
echo "== skyadd in $work"
"$build/skyadd" -C "$work"
echo
echo "Outputs in $work:"
ls -l "$work"
if [ -f "$work/INTENSI.ALB" ]; then
  echo
  echo "== INTENSI.ALB"
  cat "$work/INTENSI.ALB"
fi
