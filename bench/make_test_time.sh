#!/usr/bin/env bash
# Prints the wall time of `make test` in two source trees whose build
# folders are already built (so the time is the configure check, the
# build's nothing-to-do and the tests), run alternately A B A B on the
# same machine; the figure is the median of the per-pair ratios B/A.  A
# run that fails a test is told and made again, up to five times (a failed
# test's time-out is no measure of the suite).
# Usage: bench/make_test_time.sh TREE_A TREE_B
#   PAIRS  number of A B pairs (default 2); JOBS passed to make (default 2)
#   (each tree's build/ must have been configured with its tests on)
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 TREE_A TREE_B" >&2; exit 2; }
a=$(realpath "$1") b=$(realpath "$2")
pairs=${PAIRS:-2} jobs=${JOBS:-2}

# seconds taken by one `make test` in tree $1; fails with the run
timed() {
    local start end
    start=$(date +%s.%N)
    make -C "$1" test JOBS="$jobs" >"$1/build/make-test.log" 2>&1 || {
        echo "make test failed in $1:" >&2
        grep -A1 'tests FAILED' "$1/build/make-test.log" | tail -1 >&2
        return 1
    }
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

# timed, made again while it fails
passing() {
    local tries
    for ((tries = 1; tries <= 5; tries++)); do
        timed "$1" && return 0
        echo "run again" >&2
    done
    return 1
}

ratios=()
for ((i = 1; i <= pairs; i++)); do
    ta=$(passing "$a")
    tb=$(passing "$b")
    r=$(echo "scale=3; $tb / $ta" | bc)
    ratios+=("$r")
    printf 'pair %d: A %.1f s  B %.1f s  B/A %s\n' "$i" "$ta" "$tb" "$r"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{v[NR] = $1}
    END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
         printf "median B/A over %d pairs: %.3f\n", NR, m}'
