#include "platform/posix/foreground_check.h"

#include "platform/posix/signals.h"
#include "platform/posix/terminal_modes.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// The terminal's own foreground check: a call it refuses to a background
// job, which the kernel stops there and then (a read of nothing stops it
// for input, turning a break off that is not on for output).  A continue
// (fg) that came just before the call lets it through, where a job that
// looked and then stopped itself would stop in front.  True once it went
// through; false when the terminal refused it for good (a job no shell
// looks after any more) or a continue cut it short.
bool terminal_lets_through(int stop_signal) {
    char none;
    if (stop_signal == SIGTTIN) return ::read(STDIN_FILENO, &none, 0) == 0;
    int fd = isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO;
    return ::ioctl(fd, TIOCCBRK) == 0;
}

// Behind the shell, stopped by the terminal until continued in front.
// False when nothing stops it: the signal blocked or ignored, a job no
// shell looks after any more, an ending signal to act on.
bool stopped_until_in_front(int stop_signal) {
    while (!in_foreground()) {
        if (!may_be_stopped_by(stop_signal) || ending_signal_waiting()) return false;
        if (!terminal_lets_through(stop_signal) && errno != EINTR) return false;
    }
    return true;
}

}  // namespace

void wait_until_in_front(int stop_signal) {
    if (known_in_front()) return;
    while (!stopped_until_in_front(stop_signal) && may_be_stopped_by(stop_signal)) {
        end_if_signalled(-1);
        // Not stopped (a job no shell looks after any more): the next
        // signal, a hang-up or a continue, is waited for.
        wait_for_a_signal();
    }
    int seen = continues_so_far();
    if (in_foreground()) in_front_after(seen);
}
