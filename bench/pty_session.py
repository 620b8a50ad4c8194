"""What the benchmarks that run the program at a pseudo-terminal share:
starting it (or an interactive shell) with the pseudo-terminal as its
controlling terminal, and reading what it draws, answering on the way the
cursor position reports it asks for as a terminal one column wide would."""

import fcntl
import os
import pty
import select
import subprocess
import termios
import time

ENV = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8', TERM='xterm')
CHOICE_PROMPT = '请输入您的选择：'.encode()
ENDED = '正常结束'.encode()


def read_until(fd, text, timeout=20.0):
    """The bytes read from `fd` up to and with the first `text`; stops the
    benchmark when it does not come within `timeout` seconds."""
    got, end = b'', time.monotonic() + timeout
    while text not in got:
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise SystemExit(f'no {text!r} in {got[-300:]!r}')
        chunk = os.read(fd, 65536)
        if b'\x1b[6n' in chunk:
            os.write(fd, b'\x1b[1;2R')
        got += chunk
    return got


def start(argv, cwd=None):
    """Runs `argv` in a session of its own at a new pseudo-terminal, which
    becomes its controlling terminal; the master side and the process."""
    master, slave = pty.openpty()

    def take_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=ENV,
                            start_new_session=True, cwd=cwd or os.getcwd(),
                            preexec_fn=take_terminal)
    os.close(slave)
    return master, proc


def start_shell():
    """An interactive bash without start-up files or its own line editing,
    prompting "$ "; the master side, once the first prompt is drawn."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(ENV, PS1='$ ')
        os.execvp('bash', ['bash', '--norc', '--noprofile', '--noediting', '-i'])
    read_until(fd, b'$ ')
    return fd


def kernel_line():
    """A pseudo-terminal in the kernel's line mode with echo, as a shell
    leaves it, that nothing reads: the master side (the slave stays open)."""
    master, slave = pty.openpty()
    kernel_line.kept.append(slave)
    return master


kernel_line.kept = []
