#include "platform/posix/terminal_modes.h"

#include "platform/posix/write_fully.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace {

// What the signal handlers read as well.  "wanted" is what the program
// has chosen; "set" is what the terminal has now, which a stop takes back.
struct terminal_modes {
    termios found;
    termios own;
    volatile sig_atomic_t own_wanted = 0;
    volatile sig_atomic_t own_set = 0;
    volatile sig_atomic_t colored_wanted = 0;
    volatile sig_atomic_t colored_set = 0;
    volatile sig_atomic_t question_open = 0;  // the piece drawn to ask is on the screen
    volatile sig_atomic_t cursor_report_pending = 0;
    volatile sig_atomic_t stop_pending = 0;
    volatile sig_atomic_t handed_back = 0;    // stopped: the shell had the terminal
    volatile sig_atomic_t continues = 0;      // continue signals so far
    volatile sig_atomic_t resized = 0;        // the window's size changed, not yet acted on
    volatile sig_atomic_t found_changes = 0;  // the terminal's modes read back on a continue
    // The program was in front after this many continues: a job in front
    // leaves it only by a stop, so it is in front until the next one.
    volatile sig_atomic_t front_after = -1;
    volatile sig_atomic_t ending_noted = 0;     // an ending signal noted by its handler
    volatile sig_atomic_t endings_handled = 0;  // 1 << each ending signal whose handler notes it
    pid_t group = 0;                            // the program's process group
    // The screen's last line while keys are awaited (its prompt null
    // otherwise), and the cursor still on it.
    awaited_line shown{};
    const char* volatile prompt = nullptr;
    volatile sig_atomic_t on_line = 0;
};

terminal_modes modes;

const char reset_attributes[] = "\x1b[0m";
const char piece_erased[] = "\r\x1b[K";
const char green_on_black[] = "\x1b[0;92;40m";

// False when the terminal refused it: that counts as output that never
// arrived.
bool write_sequence(const char* seq, size_t n) { return write_fully(STDOUT_FILENO, seq, n); }

// The signal handlers, and what they share with the dialogue, call only
// what is safe in a handler.
void write_in_handler(const char* seq, size_t n) {
    int saved = errno;
    write_fully(STDOUT_FILENO, seq, n);
    errno = saved;
}

// A continue that comes while the stop's handler hands the terminal back
// waits until it has.  A continue restarts no call: one the terminal
// stopped (a read, a write or a change of modes behind the shell) comes
// back interrupted, so that an ending signal sent with the continue
// (kill %1) is acted on rather than the call stopped again.
void on_signal(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    if (sig == SIGTSTP) sigaddset(&action.sa_mask, SIGCONT);
    action.sa_flags = sig == SIGCONT ? 0 : SA_RESTART;
    sigaction(sig, &action, nullptr);
}

// What the program changes: line editing, echo, how a read waits, and
// flow control, so that Ctrl-S stops no output but is a key the line
// ignores.
bool same_own_modes(const termios& now) {
    const tcflag_t changed = ICANON | ECHO;
    return (now.c_lflag & changed) == (modes.own.c_lflag & changed) &&
           (now.c_iflag & IXON) == (modes.own.c_iflag & IXON) &&
           now.c_cc[VMIN] == modes.own.c_cc[VMIN] && now.c_cc[VTIME] == modes.own.c_cc[VTIME];
}

// The program's own modes from the terminal's: its editing keys stay.
void derive_own_modes() {
    modes.own = modes.found;
    modes.own.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes.own.c_iflag &= ~static_cast<tcflag_t>(IXON);
    modes.own.c_cc[VMIN] = 1;
    modes.own.c_cc[VTIME] = 0;
}

// Past the line's last row, as Enter leaves it (`line_break`) or at its
// end for a line break still to come: what follows goes below the line.
void leave_line(bool line_break) {
    if (modes.prompt == nullptr || !modes.on_line) return;
    modes.on_line = 0;
    write_in_handler(modes.shown.to_end, modes.shown.to_end_len);
    if (line_break && modes.shown.break_after) write_in_handler("\n", 1);
}

void hand_back_in_handler() {
    if (modes.question_open) write_in_handler(piece_erased, sizeof piece_erased - 1);
    leave_line(true);
    if (modes.own_set) {
        modes.own_set = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes.found);
    }
    if (modes.colored_set) {
        modes.colored_set = 0;
        write_in_handler(reset_attributes, sizeof reset_attributes - 1);
    }
    modes.handed_back = 1;
}

// The prompt and the keys typed after it on a line of their own: the shell
// has written its lines meanwhile.  Drawn once the program waits for keys
// again, and once its modes are back.
void draw_again_in_handler() {
    const char* prompt = modes.prompt;
    if (!modes.handed_back || !modes.own_set || prompt == nullptr || modes.question_open) return;
    modes.handed_back = 0;
    write_in_handler(piece_erased, sizeof piece_erased - 1);
    write_in_handler(prompt, modes.shown.prompt_len);
    write_in_handler(modes.shown.line, modes.shown.line_len);
    modes.on_line = 1;
}

// Behind the shell, the whole job is stopped as the terminal stops a
// background job, until it is continued in front.  False when nothing
// stops it: the signal blocked or ignored, a job no shell looks after
// any more, an ending signal to act on.  In the stop's handler, where a
// continue is held until it returns, the job stops itself once.
bool stopped_once_behind(int stop_signal) {
    while (!in_foreground()) {
        if (!may_be_stopped_by(stop_signal) || ending_signal_waiting()) return false;
        sig_atomic_t seen = modes.continues;
        kill(0, stop_signal);
        if (modes.continues == seen) return false;
    }
    return true;
}

// Stopped (Ctrl-Z), the program hands the shell the terminal as it found
// it: the drawn piece of the question gone, echo and line editing back,
// its own colours.  The handler returns once the program is continued.
// While the terminal owes an answer, the stop waits for it.
void put_back_and_stop(int) {
    int saved = errno;
    if (modes.cursor_report_pending) {
        modes.stop_pending = 1;
        errno = saved;
        return;
    }
    if (in_foreground()) hand_back_in_handler();
    std::signal(SIGTSTP, SIG_DFL);
    // A continue already sent is acted on now: the stop would discard it.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigaddset(&stop, SIGCONT);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP);
    // Continued behind the shell (`bg`): stopped again before whatever was
    // under way (a write) goes on there.
    stopped_once_behind(SIGTTOU);
    on_signal(SIGTSTP, put_back_and_stop);
    errno = saved;
}

// In front again, the modes and colours come back, and the line the
// program waits on is drawn again below what the shell wrote.
// The modes are read back rather than remembered: whoever had the
// terminal meanwhile (a shell, `stty`, a SIGSTOP that no handler saw) may
// have set its own.  Found in line editing, they are the person's: their
// editing keys (`stty kill ^O`) are the line's from now on, and the way
// out gives them back.
void take_terminal_again() {
    if (modes.own_wanted) {
        termios now;
        bool read = tcgetattr(STDIN_FILENO, &now) == 0;
        if (read && (now.c_lflag & ICANON) != 0) {
            modes.found = now;
            derive_own_modes();
            modes.found_changes = modes.found_changes + 1;
        }
        if (!read || !same_own_modes(now)) tcsetattr(STDIN_FILENO, TCSANOW, &modes.own);
        modes.own_set = 1;
    }
    if (modes.colored_wanted && !modes.colored_set) {
        modes.colored_set = 1;
        write_in_handler(green_on_black, sizeof green_on_black - 1);
    }
    draw_again_in_handler();
}

// Continued in the background (`bg`), the program leaves the terminal
// alone: the foreground check stops it before its next step of the dialogue.
void set_again(int) {
    int saved = errno;
    modes.continues = modes.continues + 1;
    modes.stop_pending = 0;
    modes.handed_back = 1;  // stopped by any means, the screen's last line may be gone
    if (in_foreground()) take_terminal_again();
    errno = saved;
}

void note_ending(int sig) { modes.ending_noted = sig; }

}  // namespace

// A program in the background leaves the terminal to the one in front.
// Without a terminal to ask, nothing stands in the way.
bool in_foreground() {
    pid_t front = tcgetpgrp(STDIN_FILENO);
    if (front == -1) front = tcgetpgrp(STDOUT_FILENO);
    if (modes.group == 0) modes.group = getpgrp();
    return front == -1 || front == modes.group;
}

// A stop signal the program blocks or ignores stops nothing: on its way
// out, or started so by its parent, it goes on.
bool may_be_stopped_by(int sig) {
    sigset_t blocked;
    struct sigaction action {};
    if (sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigaction(sig, nullptr, &action) != 0)
        return false;
    return !sigismember(&blocked, sig) && action.sa_handler != SIG_IGN;
}

void catch_ending_signal(int sig) {
    struct sigaction action {};
    action.sa_handler = note_ending;
    sigfillset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    modes.endings_handled = modes.endings_handled | (1 << sig);
}

int ending_signal_noted() { return modes.ending_noted; }

void note_ending_signal(int sig) { modes.ending_noted = sig; }

bool ending_signal_waiting() {
    if (modes.ending_noted != 0) return true;
    sigset_t pending;
    if (modes.endings_handled == 0 || sigpending(&pending) != 0) return false;
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
        if ((modes.endings_handled & (1 << sig)) != 0 && sigismember(&pending, sig)) return true;
    }
    return false;
}

bool known_in_front() { return modes.front_after == modes.continues; }

int continues_so_far() { return modes.continues; }

void in_front_after(int continues) { modes.front_after = continues; }

bool find_modes() {
    if (tcgetattr(STDIN_FILENO, &modes.found) != 0) return false;
    derive_own_modes();
    return true;
}

const termios& found_modes() { return modes.found; }

// Read while no continue changes them: a continue in the middle reads again.
edit_keys found_edit_keys() {
    edit_keys keys{};
    for (sig_atomic_t seen = -1; seen != modes.found_changes;) {
        seen = modes.found_changes;
        const cc_t* cc = modes.found.c_cc;
        keys = edit_keys{cc[VERASE], cc[VKILL], cc[VEOF], cc[VWERASE]};
    }
    return keys;
}

// Started in the background, the program is stopped here until it is
// brought to the front: the terminal does not let it change the modes.
bool enter_own_modes() {
    modes.own_wanted = 1;
    modes.own_set = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes.own) == 0) return true;
    modes.own_set = 0;
    modes.own_wanted = 0;
    return false;
}

void mark_question_drawn(bool drawn) { modes.question_open = drawn ? 1 : 0; }

void expect_cursor_report() { modes.cursor_report_pending = 1; }

void cursor_report_came() { modes.cursor_report_pending = 0; }

bool cursor_report_pending() { return modes.cursor_report_pending != 0; }

bool take_pending_stop() {
    if (!modes.stop_pending) return false;
    modes.stop_pending = 0;
    return true;
}

void keys_awaited(const awaited_line& shown) {
    modes.shown = shown;
    modes.on_line = 1;
    modes.prompt = shown.prompt;
    draw_again_in_handler();  // continued while the program was busy
}

void keys_not_awaited() { modes.prompt = nullptr; }

// Erasing the screen paints the whole window in the new background, as the
// user's console would.
bool set_colors() {
    modes.colored_wanted = 1;
    if (!in_foreground()) return true;
    const char erase[] = "\x1b[2J\x1b[H";
    modes.colored_set = 1;
    bool ok = write_sequence(green_on_black, sizeof green_on_black - 1);
    return write_sequence(erase, sizeof erase - 1) && ok;
}

void handle_stops() {
    on_signal(SIGTSTP, put_back_and_stop);
    on_signal(SIGCONT, set_again);
}

static void note_resize(int) { modes.resized = 1; }

// Held back but while the program waits for input (the wait lets in what
// the mask it found lets in), so that a change noted just before a wait
// cuts that wait short rather than waiting for the next key.
void note_resizes() {
    on_signal(SIGWINCH, note_resize);
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    sigprocmask(SIG_BLOCK, &resize, nullptr);
}

bool resize_noted() { return modes.resized != 0; }

bool take_resize() {
    if (modes.resized == 0) return false;
    modes.resized = 0;
    return true;
}

// A program ended from the keyboard or by a hang-up must leave the shell
// its terminal as it was: no piece of the question, echo and line editing
// on, its own colours (the answer it owed is its owner's to take first).
void restore_modes() {
    modes.own_wanted = 0;
    if (modes.own_set) {
        modes.own_set = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes.found);
    }
}

bool restore_terminal() {
    leave_line(false);  // an ending's words start on a row of their own
    bool ok = !modes.question_open || write_sequence(piece_erased, sizeof piece_erased - 1);
    modes.question_open = 0;
    restore_modes();
    modes.colored_wanted = 0;
    if (modes.colored_set) {
        modes.colored_set = 0;
        ok = write_sequence(reset_attributes, sizeof reset_attributes - 1) && ok;
    }
    return ok;
}
