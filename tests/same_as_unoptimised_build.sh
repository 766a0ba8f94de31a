#!/usr/bin/env bash
# same_as_unoptimised_build.sh SOURCE PROGRAMS REFERENCE_BUILD CXX
# The programs in PROGRAMS (built with the project's Release flags) against
# the same source built unoptimised (-O0) by the compiler CXX in
# REFERENCE_BUILD (configured on the first run, then only rebuilt): both run
# every example and the 16-term benchmark case, and every output must be the
# same bytes, stamps aside. At -O0 every operation is evaluated as written,
# so a flag or a change that lets the optimiser reorder, fuse or approximate
# floating-point arithmetic (-ffast-math, -ffp-contract=fast on a target
# with multiply-add, -Ofast) shows as a difference.
# The reference is built with $SKYRT_JOBS parallel jobs (make test passes
# its JOBS; 2 when unset).
set -euo pipefail
source=$1
programs=$2
reference=$3
cxx=$4
jobs=${SKYRT_JOBS:-2}

if [ ! -f "$reference/CMakeCache.txt" ]; then
    cmake -S "$source" -B "$reference" -DCMAKE_BUILD_TYPE=Release -DSKYRT_RELEASE_FLAGS=-O0 \
        -DCMAKE_CXX_COMPILER="$cxx" -DSKYRT_TESTS=OFF -DSKYRT_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$reference" -j "$jobs" --target layerbuild skyadd >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for case in "$source"/examples/*/ "$source/bench/cases/hg10_16"; do
    case=${case%/}
    name=$(basename "$case")
    for side in release unoptimised; do
        dir=$work/$name/$side
        mkdir -p "$dir"
        find "$case" -maxdepth 1 -type f -exec cp {} "$dir/" \;
        bin=$programs
        [ "$side" = unoptimised ] && bin=$reference
        "$bin/layerbuild" -C "$dir" >/dev/null && "$bin/skyadd" -C "$dir" >/dev/null
    done
    if "$source/tests/support/same_outputs.sh" "$work/$name/release" "$work/$name/unoptimised"; then
        echo "$name: the same outputs"
    else
        echo "$name: the outputs of the Release and the -O0 build differ"
        status=1
    fi
done
exit $status
