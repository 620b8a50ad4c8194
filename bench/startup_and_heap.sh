#!/usr/bin/env bash
# Prints two figures of the program:
#  1. start-to-exit time for the input "0" against a minimal C program that
#     writes the same bytes (goal: a ratio of at most 1.15), or against
#     another build of the program given second (what a flag costs; then
#     this figure alone).  The two are started alternately, A B A B, and
#     the figure is the median of the per-pair ratios, so a slow spell of
#     the machine falls on both halves of a pair and a few disturbed pairs
#     do not move it;
#  2. heap allocations of a session of 100 menu choices against one of
#     10,000 (goal: the same number: nothing is allocated per operation).
# Usage: bench/startup_and_heap.sh [path/to/engineers [path/to/other/engineers]]
#   (needs cc, valgrind)
#   PAIRS  number of A B pairs (default 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/engineers}")
other=""
[ $# -lt 2 ] || other=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The baseline: a C program that writes exactly what the program writes.
printf '0\n' > in.0
"$program" < in.0 > expected.bin
{
  echo '#include <unistd.h>'
  echo 'static const unsigned char out[] = {'
  od -An -v -tu1 expected.bin | tr -s ' \n' ',' | sed 's/^,//; s/,$//'
  echo '};'
  echo 'int main(void) { char c[8]; (void)!read(0, c, sizeof c); (void)!write(1, out, sizeof out); return 0; }'
} > baseline.c
cc -O2 -o baseline baseline.c
./baseline < in.0 | cmp -s - expected.bin || { echo "baseline output differs" >&2; exit 1; }

# The timer starts each program itself: a shell loop around `date` would add
# more than the programs' own start-up to every run.
cat > pairs.c <<'EOF'
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double run(const char* path, const char* input) {
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(input, O_RDONLY), out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        execl(path, path, (char*)0);
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed\n", path);
        exit(1);
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    return (t1.tv_sec - t0.tv_sec) * 1e6 + (t1.tv_nsec - t0.tv_nsec) / 1e3;
}

static int by_value(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* v, int n) {
    qsort(v, n, sizeof *v, by_value);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    int pairs = atoi(argv[4]);
    double* a = malloc(pairs * sizeof *a);
    double* b = malloc(pairs * sizeof *b);
    double* ratio = malloc(pairs * sizeof *ratio);
    for (int i = 0; i < 20; i++) run(argv[1], argv[3]), run(argv[2], argv[3]);  /* warm the caches */
    for (int i = 0; i < pairs; i++) {
        a[i] = run(argv[1], argv[3]);
        b[i] = run(argv[2], argv[3]);
        ratio[i] = a[i] / b[i];
    }
    printf("%.0f %.0f %.2f\n", median(a, pairs), median(b, pairs), median(ratio, pairs));
    return 0;
}
EOF
cc -O2 -o pairs pairs.c

pairs=${PAIRS:-1000}
if [ -n "$other" ]; then
  "$other" < in.0 | cmp -s - expected.bin || { echo "$other writes other bytes" >&2; exit 1; }
  read -r ours base ratio < <(./pairs "$program" "$other" in.0 "$pairs")
  echo "start to exit, input 0 ($pairs pairs, medians): $program ${ours} us, $other ${base} us, median ratio ${ratio}"
  exit 0
fi
read -r ours base ratio < <(./pairs "$program" ./baseline in.0 "$pairs")
echo "start to exit, input 0 ($pairs pairs, medians): engineers ${ours} us, minimal C program ${base} us, median ratio ${ratio} (goal <= 1.15)"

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
