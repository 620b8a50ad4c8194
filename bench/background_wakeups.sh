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
bench=$(cd "$(dirname "$0")" && pwd)
cd "$bench/.."
program=$(realpath "${1:-build/engineers}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

PYTHONPATH="$bench" WATCH="${SECONDS_WATCHED:-3}" python3 - "$program" <<'EOF'
import os, re, sys, time
from pty_session import CHOICE_PROMPT, read_until, start_shell

program, watch = sys.argv[1], float(os.environ['WATCH'])
fd = start_shell()


def until(text):
    return read_until(fd, text)


os.write(fd, f"'{program}'\r".encode())
until(CHOICE_PROMPT)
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
