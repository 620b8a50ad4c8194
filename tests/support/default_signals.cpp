#include "default_signals.h"

#include <signal.h>

void start_with_default_signals(const int* ignored, int count) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    // SIGKILL, SIGSTOP and the C library's own signals refuse; they keep
    // what they have.
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &action, nullptr);
    action.sa_handler = SIG_IGN;
    for (int k = 0; k < count; ++k) sigaction(ignored[k], &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}
