#!/usr/bin/env bash
# Prints what one keystroke costs at a real pseudo-terminal, for a
# character typed at the end of a line and for one typed in its middle:
#  1. the writes the program makes for it (strace, writes to standard
#     output while KEYS keystrokes of each kind are typed, each waited for);
#  2. the key-to-screen latency: a key at the end (A) and a key in the
#     middle (B) alternate, A B A B; the figure is the median of each and
#     of the per-pair ratios B/A.
# Each key typed is taken out again with Backspace (not timed), so the
# line stays "abcdefghij" throughout.
# Usage: bench/keystroke_at_terminal.sh [path/to/engineers]
#   (needs python3, strace)   KEYS (default 100), PAIRS (default 200)
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
cd "$bench/.."
program=$(realpath "${1:-build/engineers}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

PYTHONPATH="$bench" KEYS="${KEYS:-100}" PAIRS="${PAIRS:-200}" python3 - "$program" "$work" <<'PY'
import os, statistics, sys, time
import pty_session
from pty_session import CHOICE_PROMPT, read_until

program, work = sys.argv[1], sys.argv[2]
keys, pairs = int(os.environ['KEYS']), int(os.environ['PAIRS'])
left5 = b'\x1b[D' * 5


# The program at the menu prompt with "abcdefghij" typed.
def start(argv):
    master, proc = pty_session.start(argv, cwd=work)
    read_until(master, CHOICE_PROMPT)
    os.write(master, b'abcdefghij')
    read_until(master, b'j')
    return master, proc


def key(fd, k, answer):
    t0 = time.perf_counter_ns()
    os.write(fd, k)
    read_until(fd, answer)
    return time.perf_counter_ns() - t0


def at_end(fd):
    t = key(fd, b'x', b'x')
    key(fd, b'\x7f', b'\x1b[J')
    return t


def in_middle(fd):
    key(fd, left5, b'\b' * 5)
    time.sleep(0.001)
    t = key(fd, b'y', b'\x1b[5D')  # the rest drawn again, the cursor back
    key(fd, b'\x7f', b'\x1b[5D')
    key(fd, b'\x1b[F', b'\x1b[5C')
    return t


def end_session(fd, proc):
    os.write(fd, b'\x15' + b'0\r')
    proc.wait(timeout=20)
    os.close(fd)


def writes_per_key(kind):
    trace = os.path.join(work, 'trace')
    fd, proc = start(['strace', '-f', '-qq', '-e', 'trace=write', '-o', trace, program])
    if kind == 'middle':
        key(fd, left5, b'\b' * 5)
        time.sleep(0.05)
    before = len(open(trace).read().splitlines())
    for _ in range(keys):
        key(fd, b'y', b'y')
        time.sleep(0.002)
    time.sleep(0.05)
    after = len(open(trace).read().splitlines())
    end_session(fd, proc)
    return (after - before) / keys


print(f'writes per key at the end of the line: {writes_per_key("end"):.2f}')
print(f'writes per key in the middle of the line: {writes_per_key("middle"):.2f}')

fd, proc = start([program])
a, b, ratio = [], [], []
for _ in range(pairs):
    ta, tb = at_end(fd), in_middle(fd)
    a.append(ta); b.append(tb); ratio.append(tb / ta)
end_session(fd, proc)
print(f'key-to-screen latency at the end: median {statistics.median(a) / 1000:.0f} us')
print(f'key-to-screen latency in the middle: median {statistics.median(b) / 1000:.0f} us')
print(f'middle / end, median of {pairs} per-pair ratios: {statistics.median(ratio):.2f}')
PY
