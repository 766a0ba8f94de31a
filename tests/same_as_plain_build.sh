#!/usr/bin/env bash
# same_as_plain_build.sh SOURCE PROGRAMS PLAIN_BUILD JOBS
# The programs in PROGRAMS (built with the project's Release flags) against
# the same source built with plain -O2 in PLAIN_BUILD (configured on the first
# run, then only rebuilt): both run every example and the 16-term benchmark
# case, and every output must be the same bytes, stamps aside.
set -euo pipefail
source=$1
programs=$2
plain=$3
jobs=${4:-$(nproc)}

if [ ! -f "$plain/CMakeCache.txt" ]; then
    cmake -S "$source" -B "$plain" -DCMAKE_BUILD_TYPE=Release -DSKYRT_RELEASE_FLAGS=-O2 \
        -DSKYRT_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$plain" -j "$jobs" --target layerbuild skyadd >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for case in "$source"/examples/*/ "$source/bench/cases/hg10_16"; do
    case=${case%/}
    name=$(basename "$case")
    for side in chosen plain; do
        dir=$work/$name/$side
        mkdir -p "$dir"
        find "$case" -maxdepth 1 -type f -exec cp {} "$dir/" \;
        bin=$programs
        [ "$side" = plain ] && bin=$plain
        "$bin/layerbuild" -C "$dir" >/dev/null && "$bin/skyadd" -C "$dir" >/dev/null
    done
    if "$source/tests/support/same_outputs.sh" "$work/$name/chosen" "$work/$name/plain"; then
        echo "$name: the same outputs"
    else
        echo "$name: the outputs of the two builds differ"
        status=1
    fi
done
exit $status
