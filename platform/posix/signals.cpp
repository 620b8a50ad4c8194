#include "platform/posix/signals.h"

#include "platform/platform.h"
#include "platform/posix/terminal_modes.h"

#include <poll.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace {

struct ending_state {
    sigset_t caught_set;    // the ending signals this program handles
    sigset_t waiting_mask;  // the mask while it waits for input or output
    bool installed = false;
    void (*last_words)() = nullptr;
    void (*put_back)(bool output_stuck) = nullptr;  // the terminal's owner's
    bool ending = false;                            // the program is on its way out
    // Standard output and error on the way out.  A stuck one takes nothing
    // (a full pipe nobody reads, a terminal stopped by Ctrl-S): nothing
    // more is written to it.  A cut one had the ending come between two
    // pieces of the console's output: the exit message writes none of it
    // there, as the console would hand it over a second time.
    bool stuck[3] = {false, false, false};
    bool cut[3] = {false, false, false};
    // The program's own non-blocking open of the terminal that standard
    // output or error is, written instead of it (-1: none).
    int own_terminal[3] = {-1, -1, -1};
};

ending_state ending;

// Long enough for a pager or a terminal that is only slow; short enough
// that a stuck output leaves the ending well within its second.
constexpr int ending_output_wait_ms = 100;

bool same_file(int a, int b) {
    struct stat sa, sb;
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool is_output(int fd) { return fd == STDOUT_FILENO || fd == STDERR_FILENO; }

// Standard output and error are often one terminal or one pipe: what
// stops one stops the other.
void mark_stuck(int fd) {
    if (!is_output(fd)) return;
    ending.stuck[fd] = true;
    int other = fd == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
    if (same_file(fd, other)) ending.stuck[other] = true;
}

void mark_cut(int fd) {
    if (is_output(fd)) ending.cut[fd] = true;
}

// An output that takes nothing within the wait is stuck, so that the
// ending neither hangs on it nor writes to it after the copy.
void find_stuck_outputs() {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ending_output_wait_ms);
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (ending.stuck[fd]) continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0) == 0)
            mark_stuck(fd);
    }
}

[[noreturn]] void end_by(int sig) {
    ending.ending = true;
    // A background program that writes to its terminal or sets its modes
    // would be stopped again on the way out.
    sigset_t no_stop;
    sigemptyset(&no_stop);
    sigaddset(&no_stop, SIGTTOU);
    sigprocmask(SIG_BLOCK, &no_stop, nullptr);
    find_stuck_outputs();
    if (ending.put_back) ending.put_back(ending.stuck[STDOUT_FILENO]);
    say_exit_message();
    std::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    std::raise(sig);  // pending while blocked; delivered when let through
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::_Exit(128 + sig);  // not reached unless the signal was caught elsewhere
}

// A terminal that has hung up reports it to poll; one that reached the
// end of typed input (Ctrl-D) does not.
bool hung_up(int tty) {
    if (tty < 0) return false;
    pollfd p{tty, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

void let_endings_in() { sigprocmask(SIG_UNBLOCK, &ending.caught_set, nullptr); }

void hold_endings() { sigprocmask(SIG_BLOCK, &ending.caught_set, nullptr); }

void ignore(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigaction(sig, &action, nullptr);
}

// Waits until `fd` takes output, the ending signals let in.  One that
// comes while it takes nothing ends the program here, `output` (standard
// output or error) stuck.
void wait_for_room(int fd, int output) {
    for (;;) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(fd, &writable);
        int n = ::pselect(fd + 1, nullptr, &writable, nullptr, nullptr, &ending.waiting_mask);
        if (n > 0 || errno != EINTR) return;  // a write that cannot go on fails and tells why
        if (ending_signal_noted() != 0) {
            mark_stuck(output);
            end_by(ending_signal_noted());
        }
    }
}

// An ending signal that came while the endings were held is acted on
// now, the output it cut short written no more.
void end_if_waiting(int output) {
    if (!ending_signal_waiting()) return;
    mark_cut(output);
    end_if_signalled(-1);
}

// The terminal written through the program's own non-blocking open: a
// write that goes out costs that one call, the signal mask untouched; one
// the terminal cannot take now (Ctrl-S, a full buffer) waits in the one
// wait that lets the ending signals in.  One that came while a piece went
// out whole is acted on at the next wait; one that came while only part
// of it went out, before the rest.
ssize_t write_terminal(int own, int output, const void* p, size_t n) {
    for (;;) {
        ssize_t w = ::write(own, p, n);
        if (w >= 0) {
            if (static_cast<size_t>(w) < n) end_if_waiting(output);
            return w;
        }
        if (errno == EINTR) {  // stopped in the write and continued
            end_if_waiting(output);
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) return w;
        wait_for_room(own, output);
    }
}

// On the way out a write waits only a little, and never for an output
// that is stuck or was cut.
ssize_t write_while_ending(int fd, const void* p, size_t n) {
    if (is_output(fd) && (ending.stuck[fd] || ending.cut[fd])) {
        errno = EAGAIN;
        return -1;
    }
    pollfd ready{fd, POLLOUT, 0};
    if (::poll(&ready, 1, ending_output_wait_ms) == 0) {
        mark_stuck(fd);
        errno = EAGAIN;
        return -1;
    }
    return ::write(fd, p, n < PIPE_BUF ? n : PIPE_BUF);
}

}  // namespace

void on_ending(void (*last_words)()) { ending.last_words = last_words; }

void say_exit_message() {
    void (*last_words)() = ending.last_words;
    ending.last_words = nullptr;
    if (last_words) last_words();
}

void catch_ending_signals(void (*put_back)(bool output_stuck)) {
    if (ending.installed) return;
    ending.installed = true;
    ending.put_back = put_back;
    ignore(SIGPIPE);
    ignore(SIGXFSZ);
    sigemptyset(&ending.caught_set);
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        catch_ending_signal(sig);
        sigaddset(&ending.caught_set, sig);
    }
    sigset_t old_mask;
    sigprocmask(SIG_BLOCK, &ending.caught_set, &old_mask);
    ending.waiting_mask = old_mask;
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        if (sigismember(&ending.caught_set, sig)) sigdelset(&ending.waiting_mask, sig);
    }
}

void wait_for_a_signal() {
    if (ending_signal_noted() != 0) end_by(ending_signal_noted());
    sigset_t mask;
    if (ending.installed) {
        mask = ending.waiting_mask;
    } else {
        sigprocmask(SIG_BLOCK, nullptr, &mask);
    }
    sigsuspend(&mask);
    if (ending_signal_noted() != 0) end_by(ending_signal_noted());
}

void end_if_signalled(int tty) {
    if (!ending.installed || ending.ending) return;
    if (ending_signal_noted() == 0 && hung_up(tty) && sigismember(&ending.caught_set, SIGHUP))
        note_ending_signal(SIGHUP);
    if (ending_signal_noted() == 0) {
        sigset_t pending;
        if (sigpending(&pending) != 0) return;
        for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
            if (sigismember(&ending.caught_set, sig) && sigismember(&pending, sig)) {
                note_ending_signal(sig);
                break;
            }
        }
    }
    if (ending_signal_noted() != 0) end_by(ending_signal_noted());
}

// Input that is always there (a file, a pipe that never runs dry) makes
// every wait end at once, and the old mask comes back before a signal
// that arrived meanwhile is delivered: it is looked for after each wait
// that found none, and let in by the read after one that found some.
// One noted while the last output went out is acted on before it.
wait_result wait_for_input(int fd, int timeout_ms) {
    if (ending_signal_noted() != 0) end_by(ending_signal_noted());
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    const sigset_t* mask = ending.installed ? &ending.waiting_mask : nullptr;
    int n = ::pselect(fd + 1, &readable, nullptr, nullptr, timeout_ms < 0 ? nullptr : &limit, mask);
    int error = errno;
    // Input there: the read that follows lets the signals in, and one
    // pending is acted on then.
    if (n > 0) return wait_result::ready;
    end_if_signalled(-1);
    if (n == 0) return wait_result::timed_out;
    if (error != EINTR) return wait_result::ready;  // the read that follows tells what is wrong
    return wait_result::interrupted;
}

// The wait found input: the read takes it at once, the mask untouched.
// A program that its terminal stopped in the read (moved behind the shell
// meanwhile) is cut short by the continue, whose handler restarts no call,
// and a signal sent with it (kill %1: SIGTERM, then SIGCONT) is acted on
// here; with the read started again it would be stopped again.
ssize_t read_dialogue(int fd, void* buf, size_t cap) {
    ssize_t r = ::read(fd, buf, cap);
    if (r < 0 && errno == EINTR && !ending.ending) end_if_signalled(-1);
    return r;
}

void write_terminal_through(int output, int own) {
    if (is_output(output)) ending.own_terminal[output] = own;
}

// The wait comes first, so that a pipe, which takes PIPE_BUF bytes
// whenever it has room, never blocks the write itself; a terminal that
// stops in the middle of one is cut short by the signal let in, and is
// stuck.  A signal noted while a piece went out whole is acted on before
// the next piece, or at the next wait for input if there is none, when
// the console has taken its output back.
ssize_t write_dialogue(int fd, const void* p, size_t n) {
    if (ending.ending) return write_while_ending(fd, p, n);
    if (!ending.installed) return ::write(fd, p, n);
    if (ending_signal_noted() != 0) {
        mark_cut(fd);
        end_by(ending_signal_noted());
    }
    if (is_output(fd) && ending.own_terminal[fd] >= 0)
        return write_terminal(ending.own_terminal[fd], fd, p, n);
    wait_for_room(fd, fd);
    size_t chunk = n < PIPE_BUF ? n : PIPE_BUF;
    let_endings_in();
    bool tried = ending_signal_noted() == 0;  // not when one came as they were let in
    ssize_t w = tried ? ::write(fd, p, chunk) : -1;
    int error = tried ? errno : EINTR;
    hold_endings();
    bool held_up = tried && (w < 0 ? error == EINTR : static_cast<size_t>(w) < chunk);
    if (ending_signal_noted() != 0 && held_up) mark_stuck(fd);
    if (ending_signal_noted() != 0 && (held_up || !tried)) {
        mark_cut(fd);
        end_by(ending_signal_noted());
    }
    errno = error;
    return w;
}
