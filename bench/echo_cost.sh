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
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/engineers}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

KEYS="${KEYS:-200}" PAIRS="${PAIRS:-30}" BATCH="${BATCH:-40}" python3 - "$program" <<'EOF'
import os, pty, select, statistics, subprocess, sys, time, tty

program = sys.argv[1]
keys, pairs, batch = (int(os.environ[k]) for k in ('KEYS', 'PAIRS', 'BATCH'))
env = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8', TERM='xterm')


def read_until(fd, text, timeout=20.0):
    got, end = b'', time.monotonic() + timeout
    while text not in got:
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise SystemExit(f'no {text!r} in {got[-200:]!r}')
        chunk = os.read(fd, 65536)
        if b'\x1b[6n' in chunk:
            os.write(fd, b'\x1b[1;2R')  # the terminal's answer: one column
        got += chunk
    return got


def start(argv):
    master, slave = pty.openpty()
    proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env,
                            start_new_session=True, cwd=os.getcwd(),
                            preexec_fn=lambda: __import__('fcntl').ioctl(0, __import__('termios').TIOCSCTTY, 0))
    os.close(slave)
    return master, proc


prompt = '请输入您的选择：'.encode()


def echo_time(fd, key=b'1'):
    t0 = time.perf_counter_ns()
    os.write(fd, key)
    read_until(fd, key)
    return time.perf_counter_ns() - t0


def session_calls(n):
    master, proc = start(['strace', '-f', '-c', '-o', 'calls', program])
    read_until(master, prompt)
    for _ in range(n):
        echo_time(master)
    os.write(master, b'\x150\r')
    read_until(master, '正常结束'.encode())
    proc.wait()
    os.close(master)
    for line in open('calls'):
        if line.split()[-1:] == ['total']:
            return int(line.split()[3])
    raise SystemExit('no total in strace output')


base, typed = session_calls(0), session_calls(keys)
print(f'system calls per typed key: {(typed - base) / keys:.2f}  ({typed} - {base} calls, {keys} keys)')

program_fd, proc = start([program])
read_until(program_fd, prompt)
kernel_fd, kernel_slave = pty.openpty()  # line mode with echo, as a shell leaves it
ratios = []
for _ in range(pairs):
    a = statistics.median(echo_time(program_fd) for _ in range(batch))
    os.write(program_fd, b'\x15')  # the line emptied between batches
    read_until(program_fd, b'\b \b' * batch)
    b = statistics.median(echo_time(kernel_fd) for _ in range(batch))
    os.write(kernel_fd, b'\x15')
    ratios.append(a / b)
os.write(program_fd, b'0\r')
read_until(program_fd, '正常结束'.encode())
proc.wait()
print(f'key-to-echo latency, program / kernel echo: {statistics.median(ratios):.2f} '
      f'(median of {pairs} A B pairs of {batch} keys; last pair {a / 1000:.0f} us / {b / 1000:.0f} us)')
EOF
