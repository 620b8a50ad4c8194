#!/usr/bin/env bash
# Prints how often the program wakes up while it is a background job: an
# interactive shell starts it at a terminal, Ctrl-Z stops it at the menu
# prompt and `bg` continues it behind the shell; its context switches
# (voluntary and not, from /proc) are counted over SECONDS_WATCHED seconds (goal:
# 0 a second).
# Usage: bench/background_wakeups.sh [path/to/engineers]
#   (needs python3, bash, Linux /proc)
#   SECONDS_WATCHED  how long it is watched (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/engineers}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

WATCH="${SECONDS_WATCHED:-3}" python3 - "$program" <<'EOF'
import os, pty, re, select, sys, time

program, watch = sys.argv[1], float(os.environ['WATCH'])
pid, fd = pty.fork()
if pid == 0:
    os.environ.update(PS1='$ ', TERM='xterm', LANG='C.UTF-8', LC_ALL='C.UTF-8')
    os.execvp('bash', ['bash', '--norc', '--noprofile', '--noediting', '-i'])


def until(text, timeout=20.0):
    got, end = b'', time.monotonic() + timeout
    while text not in got:
        if not select.select([fd], [], [], max(0.0, end - time.monotonic()))[0]:
            raise SystemExit(f'no {text!r} in {got[-300:]!r}')
        chunk = os.read(fd, 65536)
        if b'\x1b[6n' in chunk:
            os.write(fd, b'\x1b[1;2R')
        got += chunk
    return got


until(b'$ ')
os.write(fd, f"'{program}'\r".encode())
until('请输入您的选择：'.encode())
os.write(fd, b'\x1a')
until(b'$ ')
os.write(fd, b'bg; echo "job=$(jobs -p)"\r')
job = int(re.search(rb'job=(\d+)', until(b'$ ')).group(1))


def switches():
    with open(f'/proc/{job}/status') as f:
        return sum(int(l.split()[1]) for l in f if 'ctxt_switches' in l)


time.sleep(0.5)  # settled behind the shell
before = switches()
time.sleep(watch)
after = switches()
with open(f'/proc/{job}/stat') as f:
    state = f.read().rsplit(')', 1)[1].split()[0]
print(f'wake-ups a second in the background: {(after - before) / watch:.1f} '
      f'({after - before} in {watch:.0f} s; state {state})')
os.kill(job, 9)
EOF
