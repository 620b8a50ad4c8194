#include "signals.h"

#include "../platform.h"
#include "terminal_modes.h"

#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace {

struct ending_state {
    sigset_t caught_set;    // the ending signals this program handles
    sigset_t waiting_mask;  // the mask while it waits for input
    bool installed = false;
    volatile sig_atomic_t caught = 0;
    void (*last_words)() = nullptr;
};

ending_state ending;

void note_signal(int sig) { ending.caught = sig; }

[[noreturn]] void end_by(int sig) {
    restore_terminal();
    say_last_words();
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

}  // namespace

void on_ending(void (*last_words)()) { ending.last_words = last_words; }

void say_last_words() {
    void (*last_words)() = ending.last_words;
    ending.last_words = nullptr;
    if (last_words) last_words();
}

void catch_ending_signals() {
    if (ending.installed) return;
    ending.installed = true;
    sigemptyset(&ending.caught_set);
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = note_signal;
        sigfillset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
        sigaddset(&ending.caught_set, sig);
    }
    sigset_t old_mask;
    sigprocmask(SIG_BLOCK, &ending.caught_set, &old_mask);
    ending.waiting_mask = old_mask;
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        if (sigismember(&ending.caught_set, sig)) sigdelset(&ending.waiting_mask, sig);
    }
}

void end_if_signalled(int tty) {
    if (!ending.installed) return;
    if (ending.caught == 0 && hung_up(tty) && sigismember(&ending.caught_set, SIGHUP)) ending.caught = SIGHUP;
    if (ending.caught == 0) {
        sigset_t pending;
        if (sigpending(&pending) != 0) return;
        for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
            if (sigismember(&ending.caught_set, sig) && sigismember(&pending, sig)) {
                ending.caught = sig;
                break;
            }
        }
    }
    if (ending.caught != 0) end_by(ending.caught);
}

wait_result wait_for_input(int fd, int timeout_ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    const sigset_t* mask = ending.installed ? &ending.waiting_mask : nullptr;
    int n = ::pselect(fd + 1, &readable, nullptr, nullptr, timeout_ms < 0 ? nullptr : &limit, mask);
    if (n > 0) return wait_result::ready;
    if (n == 0) return wait_result::timed_out;
    if (errno != EINTR) return wait_result::ready;  // the read that follows tells what is wrong
    end_if_signalled(-1);
    return wait_result::interrupted;
}
