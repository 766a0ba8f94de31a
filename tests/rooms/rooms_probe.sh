#!/usr/bin/env bash
# The rooms' include check, on a small probe project: as given it builds;
# with a physics file that includes a driver header (a header-only use, which
# compiles and links) the build fails and names the file, the include and
# the room.
# Usage: rooms_probe.sh SOURCE_DIR WORK_DIR JOBS
set -euo pipefail
src=$1 work=$2 jobs=${3:-2}
rm -rf "$work"
mkdir -p "$work"
cp -r "$(dirname "$0")/probe" "$work/probe"
build() { cmake -S "$work/probe" -B "$work/build" -DSKYRT_SOURCE_DIR="$src" >/dev/null && cmake --build "$work/build" -j "$jobs" 2>&1; }

build >/dev/null || { echo "FAIL: the probe without a forbidden include does not build"; exit 1; }

cat > "$work/probe/physics/leak.cpp" <<'CPP'
#include "driver/run.hpp"
int leaked_status() { return run_status(); }
CPP
if out=$(build); then
  echo "FAIL: a physics file that includes a driver header built"
  exit 1
fi
for expected in "room physics may include only" "leak.cpp" '#include "driver/run.hpp"' "(room driver)"; do
  grep -qF "$expected" <<<"$out" || { echo "FAIL: the failed build does not say: $expected"; echo "$out"; exit 1; }
done
echo "the forbidden include failed the build as it should"
