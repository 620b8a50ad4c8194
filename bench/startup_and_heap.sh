#!/usr/bin/env bash
# Prints two figures of the program, measured side by side in one run:
#  1. start-to-exit time for the input "0" against a minimal C program that
#     writes the same bytes (goal: a ratio of at most 1.5);
#  2. heap allocations of a session of 100 menu choices against one of
#     10,000 (goal: the same number: nothing is allocated per operation).
# Usage: bench/startup_and_heap.sh [path/to/engineers]   (needs cc, valgrind)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/engineers}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The baseline: a C program that writes exactly what the program writes.
printf '0\n' | "$program" > expected.bin
{
  echo '#include <unistd.h>'
  echo 'static const unsigned char out[] = {'
  od -An -v -tu1 expected.bin | tr -s ' \n' ',' | sed 's/^,//; s/,$//'
  echo '};'
  echo 'int main(void) { char c[8]; (void)!read(0, c, sizeof c); (void)!write(1, out, sizeof out); return 0; }'
} > baseline.c
cc -O2 -o baseline baseline.c
printf '0\n' | ./baseline | cmp -s - expected.bin || { echo "baseline output differs" >&2; exit 1; }

runs=${RUNS:-300}
time_runs() {  # prints the mean wall time of one run in microseconds
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do printf '0\n' | "$1" > /dev/null; done
  end=$(date +%s%N)
  echo $(( (end - start) / runs / 1000 ))
}
time_runs "$program" > /dev/null   # warm the caches
time_runs ./baseline > /dev/null
ours=$(time_runs "$program")
base=$(time_runs ./baseline)
echo "start to exit, input 0 (mean of $runs runs): engineers ${ours} us, minimal C program ${base} us, ratio $(awk "BEGIN { printf \"%.2f\", $ours / $base }") (goal <= 1.5)"

session() {  # $1 menu choices: out-of-range numbers, listings and sorts of an empty roster
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) { k = i % 3; if (k == 0) print 12; else if (k == 1) print 8; else print "7 1" } print 0 }'
}
allocs() {
  session "$1" > "in.$1"
  valgrind --tool=memcheck "$program" < "in.$1" 2>&1 >/dev/null | sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' | tr -d ,
}
a100=$(allocs 100)
a10k=$(allocs 10000)
echo "heap allocations: 100 choices ${a100}, 10000 choices ${a10k} (goal: the same)"
