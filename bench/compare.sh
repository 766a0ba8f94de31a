#!/usr/bin/env bash
# bench/compare.sh [--reps N] [--threads "1 2 4 8"] [--groups "startup twin ..."]
#                  [--cases "a b"] [--spectrum-cases N] [--args "..."]
#                  [--ref-args "..."] [--instructions] REF
#
# Times the programs of this tree against those of the commit REF, side by
# side in one run, so that every speed claim is a ratio measured under the same
# load. REF is checked out as a git worktree under $BUILD_DIR/compare/ and
# built there (Release, programs only); this tree's programs come from
# $BUILD_DIR (default build).
#
# Case groups (--groups, default all of them; --cases keeps only the cases
# named):
#   startup   bench/cases/startup_*: one thin layer and one Fourier term,
#             little more than the fixed cost of starting both programs and
#             writing their files
#   twin      ten Henyey-Greenstein layers (bench/cases/hg10_16) at 8, 16 and
#             256 Fourier terms: hg10_8, hg10_16, hg10_256
#   bench     the other cases of bench/cases (titan30_256)
#   examples  the bundled examples
#   spectrum  saturn_band_N: Saturn's methane band at N wavelengths
#             (bench/saturn_band.sh; --spectrum-cases N, default 1000), 30
#             layers, 16 terms; its pair rows give the cases per second
#
# For each case both sides run once to check that their outputs agree (title
# stamps aside); a case that REF's programs cannot run (a case variable they
# do not know) is skipped with a note. Then the repetitions alternate between
# the two sides, each running layerbuild and skyadd in turn. Each program runs
# on the first N cores of this process's affinity set for every N of
# --threads, so a program that uses the cores available uses N threads. The
# table gives the median wall time of each side for layerbuild, skyadd and the
# pair (both, summed per repetition), the ratio this / REF and the 1-minute
# load average when the row was done; the load averages at the start and the
# end of the run frame the table. --args and --ref-args are extra arguments of
# layerbuild on this side and on REF's (for example --ref-args --accurate); a
# side whose layerbuild does not list an option in its --help is not timed.
# --instructions adds the instructions counted by callgrind (one run per side
# on one core; not for the spectrum).
#
# A quick run: bench/compare.sh --groups "startup twin" --threads "1 8" --reps 5 REF
set -euo pipefail

reps=5
threads="1 2 4 8"
groups="startup twin bench examples spectrum"
instructions=no
only_cases=
spectrum_cases=1000
new_args=
ref_args=
while [ $# -gt 1 ]; do
    case $1 in
        --reps) reps=$2; shift 2 ;;
        --threads) threads=$2; shift 2 ;;
        --groups) groups=$2; shift 2 ;;
        --cases) only_cases=$2; shift 2 ;;
        --spectrum-cases) spectrum_cases=$2; shift 2 ;;
        --args) new_args=$2; shift 2 ;;
        --ref-args) ref_args=$2; shift 2 ;;
        --instructions) instructions=yes; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
[ $# -eq 1 ] || { sed -n '2,4p' "$0" >&2; exit 2; }
ref=$1
for g in $groups; do
    [[ " startup twin bench examples spectrum " == *" $g "* ]] || { echo "unknown group $g" >&2; exit 2; }
done

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$root" && mkdir -p "${BUILD_DIR:-build}" && cd "${BUILD_DIR:-build}" && pwd)
sha=$(git -C "$root" rev-parse --short "$ref^{commit}")
jobs=${JOBS:-4}

# --- the two builds ---------------------------------------------------------
ref_src=$build/compare/src-$sha
if [ ! -d "$ref_src" ]; then
    git -C "$root" worktree add --detach "$ref_src" "$sha" >/dev/null
fi
ref_build=$ref_src/build
build_programs() {  # source folder, build folder
    local log=$build/compare/build-$(basename "$1").log
    mkdir -p "$2"
    { [ -f "$2/CMakeCache.txt" ] ||
        cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DSKYRT_BENCHMARKS=OFF -DSKYRT_TESTS=OFF; } >"$log" 2>&1 &&
        cmake --build "$2" -j "$jobs" --target layerbuild skyadd >>"$log" 2>&1 ||
        { tail -20 "$log" >&2; echo "could not build the programs in $2 (log: $log)" >&2; exit 1; }
}
mkdir -p "$build/compare"
echo "building $sha in $ref_build and this tree in $build" >&2
build_programs "$ref_src" "$ref_build"
build_programs "$root" "$build"
bin_ref=$ref_build
bin_new=$build
args_ref=$ref_args
args_new=$new_args

work=$build/compare/run
rm -rf "$work"
mkdir -p "$work/cases" "$work/help"

# Every option in the extra arguments of a side must be one its layerbuild
# lists in its --help (asked in an empty folder, so that a layerbuild without
# options cannot run a case there).
for side in ref new; do
    bin=bin_$side args=args_$side
    for word in ${!args}; do
        [[ $word == -* ]] || continue
        if ! (cd "$work/help" && timeout 20 "${!bin}/layerbuild" --help </dev/null 2>&1) | grep -qwF -- "$word"; then
            label=$([ "$side" = ref ] && echo "$sha" || echo "this tree")
            echo "note: the layerbuild of $label has no option $word: nothing is timed" >&2
            exit 0
        fi
    done
done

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
# The twin case at other numbers of Fourier terms: hg10_16 with NCOEFS changed.
twin_case() {  # terms
    local dir=$work/cases/hg10_$1
    mkdir -p "$dir"
    cp "$root"/bench/cases/hg10_16/* "$dir/"
    sed -i -e "s/NCOEFS = 16,/NCOEFS = $1,/" -e "s/, 16 terms'/, $1 terms'/" "$dir/namlist.int"
    grep -q "NCOEFS = $1," "$dir/namlist.int" || { echo "hg10_16 no longer gives NCOEFS = 16" >&2; exit 1; }
}
case_dirs=()
for g in $groups; do
    case $g in
        startup) case_dirs+=("$root"/bench/cases/startup_*) ;;
        twin)
            twin_case 8
            twin_case 256
            case_dirs+=("$work/cases/hg10_8" "$root/bench/cases/hg10_16" "$work/cases/hg10_256") ;;
        bench)
            for d in "$root"/bench/cases/*/; do
                name=$(basename "$d")
                [[ $name == startup_* || $name == hg10_16 ]] || case_dirs+=("${d%/}")
            done ;;
        examples) for d in "$root"/examples/*/; do case_dirs+=("${d%/}"); done ;;
        spectrum)
            "$root/bench/saturn_band.sh" "$spectrum_cases" "$work/cases/saturn_band_$spectrum_cases"
            case_dirs+=("$work/cases/saturn_band_$spectrum_cases") ;;
    esac
done
if [ -n "$only_cases" ]; then
    kept=()
    for d in "${case_dirs[@]}"; do [[ " $only_cases " != *" $(basename "$d") "* ]] || kept+=("$d"); done
    case_dirs=("${kept[@]}")
fi

# --- running and timing -------------------------------------------------------
load() { cut -d' ' -f1 /proc/loadavg; }

# Runs the pair once in a side's folder; succeeds when layerbuild ended with
# NORMAL EXIT and skyadd left its marker (older programs end a failed run
# with status 0 too).
check_run() {  # side
    local bin=bin_$1 args=args_$1 dir=$work/$name/$1
    # shellcheck disable=SC2086
    (cd "$dir" && rm -f model_done && "${!bin}/layerbuild" ${!args} </dev/null >layerbuild.log 2>&1;
        "${!bin}/skyadd" </dev/null >skyadd.log 2>&1) || true
    grep -q 'NORMAL EXIT' "$dir/layerbuild.log" && [ -e "$dir/model_done" ]
}
why_failed() {  # side
    local dir=$work/$name/$1
    echo "$(tail -1 "$dir/layerbuild.log" | tr -d '\r') / $(tail -1 "$dir/skyadd.log" | tr -d '\r')"
}

# Wall time of one run in seconds; the program's console goes to a log.
time_run() {  # cores, folder, program and arguments
    local cores=$1 dir=$2 start end
    shift 2
    start=$EPOCHREALTIME
    (cd "$dir" && taskset -c "$cores" "$@" </dev/null >>console.log 2>&1) || true
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
instructions_of() {  # folder, program and arguments
    local dir=$1
    shift
    (cd "$dir" && taskset -c "${cpus[0]}" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" </dev/null 2>&1 >/dev/null) |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
row() {  # name, program, threads, REF seconds, this seconds, trailing note
    printf '%-26s %-10s %7s %10.3f %10.3f %8.3f %6s%s\n' "$1" "$2" "$3" "$4" "$5" \
        "$(awk -v a="$4" -v b="$5" 'BEGIN { print b / a }')" "$(load)" "$6"
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
[ -z "$ref_args$new_args" ] || echo "layerbuild arguments: $sha '$ref_args', this tree '$new_args'"
printf '%-26s %-10s %7s %10s %10s %8s %6s\n' case program threads "$sha" this ratio load
failures=0
for d in "${case_dirs[@]}"; do
    name=$(basename "$d")
    for side in ref new; do
        mkdir -p "$work/$name/$side"
        cp -r "$d"/* "$work/$name/$side/"
    done
    if ! check_run ref; then
        echo "$name: skipped, $sha does not run it ($(why_failed ref))"
        continue
    fi
    if ! check_run new; then
        echo "$name: skipped, this tree does not run it ($(why_failed new))"
        failures=$((failures + 1))
        continue
    fi
    if "$root/tests/support/same_outputs.sh" "$work/$name/ref" "$work/$name/new" >"$work/$name/differences"; then
        agreement="outputs identical"
    else
        agreement="outputs differ: $(tr '\n' ' ' <"$work/$name/differences")"
    fi
    groups_in_case=$(grep -ci '^[[:space:]]*&PFUNCS' "$d/namlist.int" || true)
    for n in $threads; do
        cores=$(first_cores "$n")
        for side in ref new; do for prog in layerbuild skyadd pair; do : >"$work/times.$side.$prog"; done; done
        for ((r = 1; r <= reps; r++)); do
            # Alternate which side goes first, so neither always runs on a warm cache.
            if ((r % 2)); then order="ref new"; else order="new ref"; fi
            for side in $order; do
                bin=bin_$side args=args_$side
                # shellcheck disable=SC2086
                tl=$(time_run "$cores" "$work/$name/$side" "${!bin}/layerbuild" ${!args})
                ts=$(time_run "$cores" "$work/$name/$side" "${!bin}/skyadd")
                echo "$tl" >>"$work/times.$side.layerbuild"
                echo "$ts" >>"$work/times.$side.skyadd"
                awk -v a="$tl" -v b="$ts" 'BEGIN { printf "%.4f\n", a + b }' >>"$work/times.$side.pair"
            done
        done
        for prog in layerbuild skyadd pair; do
            tr=$(median <"$work/times.ref.$prog")
            tn=$(median <"$work/times.new.$prog")
            note=
            if [ "$prog" = pair ] && [ "$groups_in_case" -gt 1 ]; then
                note=$(awk -v c="$groups_in_case" -v a="$tr" -v b="$tn" \
                    'BEGIN { printf "  cases per second: %.1f, this %.1f", c / a, c / b }')
            fi
            row "$name" "$prog" "$n" "$tr" "$tn" "$note"
        done
    done
    if [ "$instructions" = yes ] && command -v valgrind >/dev/null; then
        if [ "$groups_in_case" -gt 20 ]; then
            echo "$name: no instruction counts for a case of $groups_in_case groups"
        else
            for prog in layerbuild skyadd; do
                [ "$prog" = layerbuild ] && ar=$args_ref an=$args_new || ar= an=
                # shellcheck disable=SC2086
                ir=$(instructions_of "$work/$name/ref" "$bin_ref/$prog" $ar)
                # shellcheck disable=SC2086
                in=$(instructions_of "$work/$name/new" "$bin_new/$prog" $an)
                printf '%-26s %-10s %7s %10.3g %10.3g %8.3f  instructions\n' "$name" "$prog" 1 "$ir" "$in" \
                    "$(awk -v a="$ir" -v b="$in" 'BEGIN { print b / a }')"
            done
        fi
    fi
    echo "$name: $agreement"
    # A spectrum's databases take gigabytes: only the reports are kept.
    find "$work/$name" -name 'TAPE10?.DAT' -size +100M -delete
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$failures" -eq 0 ]
