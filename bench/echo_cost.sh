#!/usr/bin/env bash
# Prints what echoing one typed key costs the program at a terminal:
#  1. system calls per typed key: a session that types KEYS keys at the
#     menu prompt, one at a time as a person does (each waits for its
#     echo), against one that types none, under strace -f -c; the
#     difference divided by KEYS;
#  2. key-to-echo latency against the kernel's own echo on the same kind
#     of pseudo-terminal (line mode, nothing reading it): batches of keys
#     to the program (A) and to the kernel (B) alternate, A B A B, and the
#     figure is the median of the per-pair ratios of the batches' medians.
# Usage: bench/echo_cost.sh [path/to/engineers]
#   (needs python3, strace)
#   KEYS   keys typed for the count (default 200)
#   PAIRS  A B pairs for the latency (default 30), BATCH keys a batch (default 40)
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
cd "$bench/.."
program=$(realpath "${1:-build/engineers}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

PYTHONPATH="$bench" KEYS="${KEYS:-200}" PAIRS="${PAIRS:-30}" BATCH="${BATCH:-40}" python3 - "$program" <<'EOF'
import os, statistics, sys, time
from pty_session import CHOICE_PROMPT, ENDED, kernel_line, read_until, start

program = sys.argv[1]
keys, pairs, batch = (int(os.environ[k]) for k in ('KEYS', 'PAIRS', 'BATCH'))


def echo_time(fd, key=b'1'):
    t0 = time.perf_counter_ns()
    os.write(fd, key)
    read_until(fd, key)
    return time.perf_counter_ns() - t0


# Ctrl-U empties the line between batches, and a "z" typed after it is
# waited for: whatever the erase is drawn with (no "z" is in it), all of
# it has been read once the z's echo is, and the next batch reads only
# its own echoes.
def empty_line(fd):
    os.write(fd, b'\x15z')
    read_until(fd, b'z')


def session_calls(n):
    master, proc = start(['strace', '-f', '-c', '-o', 'calls', program])
    read_until(master, CHOICE_PROMPT)
    for _ in range(n):
        echo_time(master)
    os.write(master, b'\x150\r')
    read_until(master, ENDED)
    proc.wait()
    os.close(master)
    for line in open('calls'):
        if line.split()[-1:] == ['total']:
            return int(line.split()[3])
    raise SystemExit('no total in strace output')


base, typed = session_calls(0), session_calls(keys)
print(f'system calls per typed key: {(typed - base) / keys:.2f}  ({typed} - {base} calls, {keys} keys)')

program_fd, proc = start([program])
read_until(program_fd, CHOICE_PROMPT)
kernel_fd = kernel_line()
ratios = []
for _ in range(pairs):
    a = statistics.median(echo_time(program_fd) for _ in range(batch))
    empty_line(program_fd)
    b = statistics.median(echo_time(kernel_fd) for _ in range(batch))
    empty_line(kernel_fd)
    ratios.append(a / b)
os.write(program_fd, b'\x150\r')
read_until(program_fd, ENDED)
proc.wait()
print(f'key-to-echo latency, program / kernel echo: {statistics.median(ratios):.2f} '
      f'(median of {pairs} A B pairs of {batch} keys; last pair {a / 1000:.0f} us / {b / 1000:.0f} us)')
EOF
