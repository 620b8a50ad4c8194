#include "terminal_modes.h"

#include "write_fully.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// What the signal handlers read as well: the modes as the program found
// them and those of the question, and what is in force or on the screen.
struct terminal_modes {
    termios found;
    termios quiet;
    volatile sig_atomic_t quiet_mode = 0;     // the question's modes are in force
    volatile sig_atomic_t question_open = 0;  // the piece drawn to ask is on the screen
    volatile sig_atomic_t colored = 0;
    bool write_refused = false;  // counts as output that never arrived
};

terminal_modes modes;

const char reset_attributes[] = "\x1b[0m";
const char piece_erased[] = "\r\x1b[K";
const char green_on_black[] = "\x1b[0;92;40m";

void write_sequence(const char* seq, size_t n) {
    if (!write_fully(STDOUT_FILENO, seq, n)) modes.write_refused = true;
}

// The signal handlers call only what is safe in a handler.
void write_in_handler(const char* seq, size_t n) {
    int saved = errno;
    ssize_t ignored = ::write(STDOUT_FILENO, seq, n);
    (void)ignored;
    errno = saved;
}

void on_signal(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

// Stopped (Ctrl-Z), the program hands the shell the terminal as it found
// it: the drawn piece of the question gone, echo and line editing back,
// its own colours.  The handler returns once the program is continued.
void put_back_and_stop(int) {
    int saved = errno;
    if (modes.question_open) write_in_handler(piece_erased, sizeof piece_erased - 1);
    if (modes.quiet_mode) tcsetattr(STDIN_FILENO, TCSANOW, &modes.found);
    if (modes.colored) write_in_handler(reset_attributes, sizeof reset_attributes - 1);
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP);
    on_signal(SIGTSTP, put_back_and_stop);
    errno = saved;
}

// Continued, the modes in force come back and the text goes on in green;
// what is on the screen stays, and the program still waits for the answer
// it waited for.
void set_again(int) {
    int saved = errno;
    if (modes.quiet_mode) tcsetattr(STDIN_FILENO, TCSANOW, &modes.quiet);
    if (modes.colored) write_in_handler(green_on_black, sizeof green_on_black - 1);
    errno = saved;
}

}  // namespace

bool find_modes() {
    if (tcgetattr(STDIN_FILENO, &modes.found) != 0) return false;
    modes.quiet = modes.found;
    modes.quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes.quiet.c_cc[VMIN] = 1;
    modes.quiet.c_cc[VTIME] = 0;
    return true;
}

const termios& found_modes() { return modes.found; }

bool enter_quiet_mode() {
    modes.quiet_mode = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes.quiet) == 0) return true;
    modes.quiet_mode = 0;
    return false;
}

// Cleared before the modes are set: a stop in between then leaves them alone.
void leave_quiet_mode() {
    if (!modes.quiet_mode) return;
    modes.quiet_mode = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes.found);
}

bool mode_writes_refused() { return modes.write_refused; }

bool in_quiet_mode() { return modes.quiet_mode != 0; }

void mark_question_drawn(bool drawn) { modes.question_open = drawn ? 1 : 0; }

bool question_drawn() { return modes.question_open != 0; }

// Erasing the screen paints the whole window in the new background, as the
// user's console would.
void set_colors() {
    const char erase[] = "\x1b[2J\x1b[H";
    write_sequence(green_on_black, sizeof green_on_black - 1);
    write_sequence(erase, sizeof erase - 1);
    modes.colored = 1;
}

void handle_stops() {
    on_signal(SIGTSTP, put_back_and_stop);
    on_signal(SIGCONT, set_again);
}

// A program ended from the keyboard or by a hang-up must leave the shell
// its terminal as it was: no piece of the question, echo and line editing
// on, its own colours.
void restore_terminal() {
    if (modes.question_open) write_sequence(piece_erased, sizeof piece_erased - 1);
    modes.question_open = 0;
    leave_quiet_mode();
    if (modes.colored) write_sequence(reset_attributes, sizeof reset_attributes - 1);
    modes.colored = 0;
}
