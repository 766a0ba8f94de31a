#!/usr/bin/env bash
# same_as_plain_build.sh SOURCE PROGRAMS PLAIN_BUILD JOBS
# The programs in PROGRAMS (built with the project's Release flags) against
# the same source built with plain -O2 in PLAIN_BUILD (configured on the first
# run, then only rebuilt): both run the bundled example and the 16-term
# benchmark case, and every output must be the same bytes, stamps aside.
set -euo pipefail
source=$1
programs=$2
plain=$3
jobs=${4:-2}

if [ ! -f "$plain/CMakeCache.txt" ]; then
    cmake -S "$source" -B "$plain" -DCMAKE_BUILD_TYPE=Release -DSKYRT_RELEASE_FLAGS=-O2 \
        -DSKYRT_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$plain" -j "$jobs" --target layerbuild skyadd >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for case in "$source/examples/titan_lambert" "$source/bench/cases/hg10_16"; do
    name=$(basename "$case")
    for side in chosen plain; do
        dir=$work/$name/$side
        mkdir -p "$dir"
        cp "$case"/* "$dir/"
        bin=$programs
        [ "$side" = plain ] && bin=$plain
        (cd "$dir" && "$bin/layerbuild" >/dev/null && "$bin/skyadd" >/dev/null)
    done
    if "$source/tests/support/same_outputs.sh" "$work/$name/chosen" "$work/$name/plain"; then
        echo "$name: the same outputs"
    else
        echo "$name: the outputs of the two builds differ"
        status=1
    fi
done
exit $status
