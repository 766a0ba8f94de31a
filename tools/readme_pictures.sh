#!/usr/bin/env bash
# The pictures of the README, one of each plot kind of the skyrt command,
# small: the albedo spectrum of examples/saturn_methane_bands (seven bands)
# and every other kind from examples/jupiter_haze_ammonia_cloud.
# Usage: tools/readme_pictures.sh [BUILD_DIR]   (after the programs are built)
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/docs/images"
mkdir -p "$out"
for name in saturn_methane_bands jupiter_haze_ammonia_cloud; do
  "$top/examples/run_example.sh" "$build" "$name" > /dev/null
done
plot() { PYTHONPATH="$top/python" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m skyrt plot "$@" --dpi 50 > /dev/null; }
plot albedo "$build/example-saturn_methane_bands" -o "$out/albedo.png"
for kind in intensity flux phase phase-curve disk; do
  plot "$kind" "$build/example-jupiter_haze_ammonia_cloud" -o "$out/$kind.png"
done
ls -l "$out"
