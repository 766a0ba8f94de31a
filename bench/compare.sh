#!/usr/bin/env bash
# bench/compare.sh [--reps N] [--threads "1 2 4 8"] [--instructions] [--cases "a b"] REF
#
# Times the programs of this tree against those of the commit REF, side by
# side in one run, so that every speed claim is a ratio measured under the same
# load. REF is checked out as a git worktree under $BUILD_DIR/compare/ and
# built there (Release, programs only); this tree's programs come from
# $BUILD_DIR (default build).
#
# Cases: the bundled examples and bench/cases/*. For each case both sides run
# once to check that their outputs agree (title stamps aside), then the
# repetitions alternate between the two sides. Each program runs on the first
# N cores of this process's affinity set for every N of --threads, so a
# program that uses the cores available uses N threads. The table gives the
# median wall time of each side and the ratio this / REF; --instructions adds
# the instructions counted by callgrind (one run per side, N = 1).
set -euo pipefail

reps=5
threads="1 2 4 8"
instructions=no
only_cases=
while [ $# -gt 1 ]; do
    case $1 in
        --reps) reps=$2; shift 2 ;;
        --threads) threads=$2; shift 2 ;;
        --instructions) instructions=yes; shift ;;
        --cases) only_cases=$2; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
[ $# -eq 1 ] || { sed -n '2,3p' "$0" >&2; exit 2; }
ref=$1

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$root" && mkdir -p "${BUILD_DIR:-build}" && cd "${BUILD_DIR:-build}" && pwd)
sha=$(git -C "$root" rev-parse --short "$ref^{commit}")
jobs=${JOBS:-3}

# --- the two builds ---------------------------------------------------------
ref_src=$build/compare/src-$sha
if [ ! -d "$ref_src" ]; then
    git -C "$root" worktree add --detach "$ref_src" "$sha" >/dev/null
fi
ref_build=$ref_src/build
build_programs() {  # source folder, build folder
    [ -f "$2/CMakeCache.txt" ] || cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DSKYRT_BENCHMARKS=OFF >/dev/null
    cmake --build "$2" -j "$jobs" --target layerbuild skyadd >/dev/null
}
echo "building $sha in $ref_build and this tree in $build" >&2
build_programs "$ref_src" "$ref_build"
build_programs "$root" "$build"
bin_ref=$ref_build
bin_new=$build

# --- cores: the first N of the affinity set ---------------------------------
cpus=()
for part in $(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' ' '); do
    if [[ $part == *-* ]]; then cpus+=($(seq "${part%-*}" "${part#*-}")); else cpus+=("$part"); fi
done
first_cores() { local IFS=,; echo "${cpus[*]:0:$1}"; }
for n in $threads; do
    [ "$n" -le "${#cpus[@]}" ] || { echo "only ${#cpus[@]} cores available, cannot time $n" >&2; exit 2; }
done

[ "$instructions" = no ] || command -v valgrind >/dev/null ||
    echo "valgrind is not installed: no instruction counts" >&2

# --- cases --------------------------------------------------------------------
case_dirs=()
for d in "$root"/examples/*/ "$root"/bench/cases/*/; do
    name=$(basename "$d")
    if [ -n "$only_cases" ] && [[ " $only_cases " != *" $name "* ]]; then continue; fi
    case_dirs+=("${d%/}")
done

work=$build/compare/run
rm -rf "$work"
mkdir -p "$work"

# Wall time of one run in seconds; the program's console goes to a log.
time_run() {  # cores, program, folder
    local start end
    start=$EPOCHREALTIME
    (cd "$3" && taskset -c "$1" "$2" >>console.log 2>&1) || true
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
instructions_of() {  # program, folder
    (cd "$2" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null) |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

printf '%-14s %-10s %7s %10s %10s %8s\n' case program threads "$sha" this ratio
for d in "${case_dirs[@]}"; do
    name=$(basename "$d")
    for side in ref new; do
        mkdir -p "$work/$name/$side"
        cp "$d"/* "$work/$name/$side/"
        bin=bin_$side
        (cd "$work/$name/$side" && "${!bin}/layerbuild" >console.log 2>&1 && "${!bin}/skyadd" >>console.log 2>&1) || true
    done
    if "$root/tests/support/same_outputs.sh" "$work/$name/ref" "$work/$name/new" >"$work/$name/differences"; then
        agreement="outputs identical"
    else
        agreement="outputs differ: $(tr '\n' ' ' <"$work/$name/differences")"
    fi
    for prog in layerbuild skyadd; do
        for n in $threads; do
            cores=$(first_cores "$n")
            : >"$work/times.ref"; : >"$work/times.new"
            for ((r = 1; r <= reps; r++)); do
                # Alternate which side goes first, so neither always runs on a warm cache.
                if ((r % 2)); then order="ref new"; else order="new ref"; fi
                for side in $order; do
                    bin=bin_$side
                    time_run "$cores" "${!bin}/$prog" "$work/$name/$side" >>"$work/times.$side"
                done
            done
            tr=$(median <"$work/times.ref")
            tn=$(median <"$work/times.new")
            printf '%-14s %-10s %7s %10.3f %10.3f %8.3f\n' "$name" "$prog" "$n" "$tr" "$tn" \
                "$(awk -v a="$tr" -v b="$tn" 'BEGIN { print b / a }')"
        done
        if [ "$instructions" = yes ] && command -v valgrind >/dev/null; then
            ir=$(instructions_of "$bin_ref/$prog" "$work/$name/ref")
            in=$(instructions_of "$bin_new/$prog" "$work/$name/new")
            printf '%-14s %-10s %7s %10.3g %10.3g %8.3f  instructions\n' "$name" "$prog" 1 "$ir" "$in" \
                "$(awk -v a="$ir" -v b="$in" 'BEGIN { print b / a }')"
        fi
    done
    echo "$name: $agreement"
done
