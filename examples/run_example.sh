#!/usr/bin/env bash
# Runs both programs on one bundled example in a scratch folder under the
# build folder and shows where the outputs are and the albedo table.
set -euo pipefail
build=${1:-build}
name=${2:-titan_lambert}
here=$(cd "$(dirname "$0")" && pwd)
work="$build/example-$name"
rm -rf "$work"
mkdir -p "$work"
cp "$here/$name"/* "$work/"
cd "$work"
echo "== layerbuild in $work"
"../layerbuild"
echo "== skyadd in $work"
"../skyadd"
echo
echo "Outputs in $(pwd):"
ls -l
if [ -f INTENSI.ALB ]; then
  echo
  echo "== INTENSI.ALB"
  cat INTENSI.ALB
fi
