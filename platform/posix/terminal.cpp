#include "../platform.h"
#include "../text/columns.h"
#include "signals.h"
#include "../text/gbk_chars.h"
#include "iconv_text.h"
#include "../text/line_editing.h"
#include "write_fully.h"
#include "../text/terminal_charset.h"
#include "../text/terminal_reports.h"
#include "../text/half_characters.h"
#include "../text/utf8.h"

#include <iconv.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The terminal's converters, and typed bytes held between two reads: a
// character can arrive split over them.
struct terminal_state {
    iconv_t to_terminal = no_iconv;    // GBK -> terminal charset
    bool convert_out = false;          // standard output is that terminal
    bool convert_err = false;          // standard error is that terminal
    iconv_t from_terminal = no_iconv;  // terminal charset -> GBK
    bool utf8 = false;                 // the terminal's charset is UTF-8
    bool pad_columns = false;          // it shows box pieces in one column
    bool in_tty = false;
    bool out_tty = false;
    // Typed in a double-byte charset, which the kernel's line editing
    // erases a byte at a time.
    bool double_byte_typing = false;
    bool typed_line_start = true;  // the next typed byte starts a line
    // Where the terminal's cursor is, as far as the program's output and
    // the echo of what was typed tell.
    bool at_line_start = true;
    char raw_in[1024];
    size_t raw_len = 0;
    // From the width question on: the terminal's answers are taken out of
    // what is typed, and a line begun in the question's mode is edited by
    // the program.  Typed bytes ready for the dialogue wait in `ready`.
    bool asked = false;
    bool input_over = false;
    bool line_since_question = false;
    bool echo_owed = false;  // keys typed while the question was open are not shown yet
    report_filter reports;
    line_editor editor;
    edit_keys keys{};
    char ready[8192];
    size_t ready_len = 0;
};

terminal_state term;

// What the signal handlers read: the terminal's modes as the program found
// them and those of the question, and what is in force or on the screen.
struct handler_view {
    termios found;
    termios quiet;
    bool have_modes = false;
    volatile sig_atomic_t quiet_mode = 0;     // the question's modes are in force
    volatile sig_atomic_t question_open = 0;  // the piece drawn to ask is on the screen
    volatile sig_atomic_t colored = 0;
};

handler_view view;

// A failed write to standard output is only remembered: the dialogue goes
// on, and the exit status tells it at the end.
bool stdout_failed = false;

void write_all(int fd, const char* p, size_t n) {
    if (!write_fully(fd, p, n) && fd == STDOUT_FILENO) stdout_failed = true;
}

// The fillers are a space or a box-drawing line (U+2500 to U+2501).
void put_utf8(converted_output& out, char32_t cp) {
    if (cp == 0) return;
    if (cp < 0x80) {
        char c = static_cast<char>(cp);
        out.put(&c, 1);
        return;
    }
    char bytes[3] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (cp & 0x3F))};
    out.put(bytes, sizeof bytes);
}

// On a UTF-8 terminal a character that shows in one column gets a second
// one, as the GBK console gives it.
void pad_column(converted_output& out, const char* converted, size_t len) {
    char32_t filler = second_column_filler(decode_utf8(reinterpret_cast<const unsigned char*>(converted), len));
    put_utf8(out, filler);
}

// Writes GBK text in the terminal's charset.  A byte that is not GBK (a
// loaded field may hold anything) shows as '?'.
void write_converted(int fd, const char* bytes, size_t n) {
    converted_output out(fd);
    put_gbk_text(out, term.to_terminal, bytes, n, term.pad_columns ? pad_column : nullptr);
    out.flush();
    if (!out.ok && fd == STDOUT_FILENO) stdout_failed = true;
}

void write_out(void*, const char* bytes, size_t n) {
    if (n > 0) term.at_line_start = bytes[n - 1] == '\n';
    if (!term.convert_out) {
        write_all(STDOUT_FILENO, bytes, n);
    } else {
        write_converted(STDOUT_FILENO, bytes, n);
    }
}

// What standard input has now, at most `cap` bytes; 0 at its end.
size_t read_stdin(char* buf, size_t cap) {
    for (;;) {
        if (wait_for_input(STDIN_FILENO, -1) == wait_result::interrupted) continue;
        ssize_t r = ::read(STDIN_FILENO, buf, cap);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) end_if_signalled(term.in_tty ? STDIN_FILENO : -1);
        return r > 0 ? static_cast<size_t>(r) : 0;
    }
}

// The echo of keys the program edits itself.
void echo_typed(const char* bytes, size_t n) {
    write_all(STDOUT_FILENO, bytes, n);
    term.at_line_start = bytes[n - 1] == '\n';
}

void echo_nothing(const char*, size_t) {}

void add_ready(const char* bytes, size_t n) {
    size_t room = sizeof term.ready - term.ready_len;
    if (n > room) n = room;  // not reached: the callers keep room for a chunk and a line
    std::memcpy(term.ready + term.ready_len, bytes, n);
    term.ready_len += n;
}

// Typed bytes, the terminal's answers taken out.  In the question's modes
// the program edits and echoes them itself; otherwise the terminal did,
// and the echo of Enter left the cursor at a line start.
void add_typed(const char* bytes, size_t n) {
    if (!view.quiet_mode) {
        add_ready(bytes, n);
        if (n > 0) term.at_line_start = bytes[n - 1] == '\n';
        return;
    }
    echo_function echo = view.question_open ? echo_nothing : echo_typed;
    for (size_t i = 0; i < n && !term.input_over; ++i) {
        edit_result r = edit_byte(term.editor, static_cast<unsigned char>(bytes[i]), term.keys, echo);
        if (r == edit_result::input_end) term.input_over = true;
        if (r != edit_result::line_done) continue;
        add_ready(term.editor.line, term.editor.len);
        term.editor.len = 0;
        term.line_since_question = true;
    }
}

// The first position report tells how wide the terminal draws a box piece
// (the piece was drawn in column 1); it counts from the next output on.
void take_keys(const char* chunk, size_t n) {
    char typed[1024 + report_hold_limit];
    if (n > sizeof typed - report_hold_limit) n = sizeof typed - report_hold_limit;
    bool had_column = term.reports.column != 0;
    add_typed(typed, take_reports(term.reports, chunk, n, typed));
    if (!had_column && term.reports.column != 0 && term.utf8) term.pad_columns = term.reports.column - 1 != 2;
}

// At the end of the input what was held is typed text, and a line begun
// is handed on as the terminal would hand it on.
void end_of_typing() {
    char typed[report_hold_limit];
    add_typed(typed, release_held(term.reports, typed));
    if (view.quiet_mode) {
        add_ready(term.editor.line, term.editor.len);
        term.editor.len = 0;
    }
    term.input_over = true;
}

// Reads what the terminal has now and takes it in.
void take_next_chunk() {
    char chunk[1024];
    size_t got = read_stdin(chunk, sizeof chunk);
    if (got == 0) {
        end_of_typing();
    } else {
        take_keys(chunk, got);
    }
}

bool enter_quiet_mode() {
    view.quiet_mode = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &view.quiet) == 0) return true;
    view.quiet_mode = 0;
    return false;
}

// Cleared before the modes are set: a stop in between then leaves them alone.
void leave_quiet_mode() {
    if (!view.quiet_mode) return;
    view.quiet_mode = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &view.found);
}

// The question's modes last until the terminal has answered and no line
// begun in them is unfinished; a terminal that does not answer has them
// for the first line only.
void leave_quiet_mode_when_done() {
    if (view.question_open || term.editor.len > 0) return;
    if (term.reports.answered || term.line_since_question || term.input_over) leave_quiet_mode();
}

size_t hand_ready(char* buf, size_t cap) {
    size_t n = term.ready_len < cap ? term.ready_len : cap;
    std::memcpy(buf, term.ready, n);
    std::memmove(term.ready, term.ready + n, term.ready_len - n);
    term.ready_len -= n;
    return n;
}

// A lone lead byte at a typed line's end, what one Backspace over a
// two-byte character leaves, is dropped rather than stored as half of one.
size_t whole_characters_typed(char* buf, size_t n) {
    bool at_start = term.typed_line_start;
    term.typed_line_start = buf[n - 1] == '\n';
    return drop_half_characters(buf, n, at_start);
}

size_t read_raw(void*, char* buf, size_t cap) {
    if (!term.asked) {
        size_t got = read_stdin(buf, cap);
        if (got > 0 && term.double_byte_typing) got = whole_characters_typed(buf, got);
        // The terminal's echo of Enter leaves the cursor at a line start.
        if (got > 0 && term.in_tty) term.at_line_start = buf[got - 1] == '\n';
        return got;
    }
    if (term.echo_owed) {
        echo_line(term.editor, echo_typed);
        term.echo_owed = false;
    }
    while (term.ready_len == 0 && !term.input_over) {
        take_next_chunk();
        leave_quiet_mode_when_done();
    }
    return hand_ready(buf, cap);
}

size_t read_typed(void*, char* buf, size_t cap) {
    for (;;) {
        size_t produced = convert_typed(term.from_terminal, term.raw_in, term.raw_len, buf, cap);
        if (produced > 0) return produced;
        size_t got = read_raw(nullptr, term.raw_in + term.raw_len, sizeof term.raw_in - term.raw_len);
        if (got == 0) return 0;  // the input ended, perhaps inside a character
        term.raw_len += got;
    }
}

const char reset_attributes[] = "\x1b[0m";
const char piece_erased[] = "\r\x1b[K";
const char green_on_black[] = "\x1b[0;92;40m";

void clear_terminal(void*) {
    const char seq[] = "\x1b[H\x1b[2J\x1b[3J";
    write_all(STDOUT_FILENO, seq, sizeof seq - 1);
    term.at_line_start = true;
}

// Light green on black; erasing the screen paints the whole window in the
// new background, as the user's console would.
void color_terminal(void*) {
    const char erase[] = "\x1b[2J\x1b[H";
    write_all(STDOUT_FILENO, green_on_black, sizeof green_on_black - 1);
    write_all(STDOUT_FILENO, erase, sizeof erase - 1);
    view.colored = 1;
    term.at_line_start = true;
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
    if (view.question_open) write_in_handler(piece_erased, sizeof piece_erased - 1);
    if (view.quiet_mode) tcsetattr(STDIN_FILENO, TCSANOW, &view.found);
    if (view.colored) write_in_handler(reset_attributes, sizeof reset_attributes - 1);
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
    if (view.quiet_mode) tcsetattr(STDIN_FILENO, TCSANOW, &view.quiet);
    if (view.colored) write_in_handler(green_on_black, sizeof green_on_black - 1);
    errno = saved;
}

void handle_stops() {
    on_signal(SIGTSTP, put_back_and_stop);
    on_signal(SIGCONT, set_again);
}

// The terminal's charset as the locale tells it.
void pick_converters(bool in_tty, bool out_tty, bool err_tty) {
    if (!in_tty && !out_tty && !err_tty) return;
    char charset[64];
    locale_codeset(charset, sizeof charset);
    term.double_byte_typing = in_tty && is_double_byte_charset(charset);
    const char* target = terminal_charset(charset);
    if (target == nullptr) return;
    term.utf8 = is_utf8_charset(target);
    term.pad_columns = term.utf8;
    if (out_tty || err_tty) term.to_terminal = iconv_open(target, "GBK");
    if (in_tty) term.from_terminal = iconv_open("GBK", target);
    term.convert_out = out_tty && term.to_terminal != no_iconv;
    term.convert_err = err_tty && term.to_terminal != no_iconv;
}

// The question's modes: no echo and no line editing, so that the answer
// is neither shown nor held back until Enter.  Keys still send signals.
termios quiet_modes(const termios& found) {
    termios quiet = found;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    return quiet;
}

// Draws "─" at the start of the line and asks the terminal where the cursor
// went, waiting a moment for the answer.  Keys typed meanwhile are edited
// and kept in order; an answer that comes later is taken whenever it comes.
void ask_box_piece_width() {
    if (!enter_quiet_mode()) return;
    term.asked = true;
    term.keys = edit_keys{view.found.c_cc[VERASE], view.found.c_cc[VKILL], view.found.c_cc[VEOF]};
    view.question_open = 1;
    const char ask[] = "\r\xE2\x94\x80\x1b[6n";
    write_all(STDOUT_FILENO, ask, sizeof ask - 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // Room for one more chunk and a whole line.
    while (!term.reports.answered && !term.input_over &&
           term.ready_len + 1024 + report_hold_limit + sizeof term.editor.line <= sizeof term.ready) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        wait_result waited = wait_for_input(STDIN_FILENO, static_cast<int>(left.count()));
        if (waited == wait_result::interrupted) continue;
        if (waited == wait_result::timed_out) break;
        take_next_chunk();
    }
    write_all(STDOUT_FILENO, piece_erased, sizeof piece_erased - 1);
    view.question_open = 0;
    term.echo_owed = term.editor.len > 0;
    leave_quiet_mode_when_done();
}

// A terminal that shows no colours and moves no cursor, or one that does
// not say what it is: the program asks it nothing and draws plain text.
bool plain_terminal() {
    const char* name = std::getenv("TERM");
    return name == nullptr || *name == '\0' || std::strcmp(name, "dumb") == 0;
}

int window_rows(void*) {
    winsize size{};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
}

bool keys_waiting(void*) {
    if (term.ready_len > 0 || term.editor.len > 0 || term.raw_len > 0) return true;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool same_terminal(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// Errors go to standard error, converted when it is the terminal, and on
// a line of their own on the terminal.
void write_error(void*, const char* bytes, size_t n) {
    if (term.out_tty && !term.at_line_start) {
        write_all(STDOUT_FILENO, "\n", 1);
        term.at_line_start = true;
    }
    if (term.convert_err) {
        write_converted(STDERR_FILENO, bytes, n);
    } else {
        write_all(STDERR_FILENO, bytes, n);
    }
}

}  // namespace

console_io open_terminal() {
    term.in_tty = isatty(STDIN_FILENO) != 0;
    term.out_tty = isatty(STDOUT_FILENO) != 0;
    pick_converters(term.in_tty, term.out_tty, isatty(STDERR_FILENO) != 0);
    if (term.in_tty && tcgetattr(STDIN_FILENO, &view.found) == 0) {
        view.quiet = quiet_modes(view.found);
        view.have_modes = true;
    }
    bool plain = plain_terminal();
    console_io io{};
    io.read = term.from_terminal == no_iconv ? read_raw : read_typed;
    io.write = write_out;
    io.error = write_error;
    if (term.out_tty && !plain) {
        io.clear = clear_terminal;
        io.colors = color_terminal;
    }
    if (term.out_tty) handle_stops();
    if (term.in_tty && term.out_tty) {
        io.rows = window_rows;
        io.keys_waiting = keys_waiting;
    }
    catch_ending_signals();
    // Terminals set to draw ambiguous-width characters in two columns
    // need no filler after them.  Keys typed already would be read as the
    // answer's neighbours; the question then waits for another run.
    if (term.utf8 && term.in_tty && term.out_tty && term.from_terminal != no_iconv && view.have_modes && !plain &&
        same_terminal(STDIN_FILENO, STDOUT_FILENO) && !keys_waiting(nullptr)) {
        ask_box_piece_width();
    }
    return io;
}

bool output_failed() { return stdout_failed; }

// A program ended from the keyboard or by a hang-up must leave the shell
// its terminal as it was: no piece of the question, echo and line editing
// on, its own colours.
void restore_terminal() {
    if (view.question_open) write_all(STDOUT_FILENO, piece_erased, sizeof piece_erased - 1);
    view.question_open = 0;
    leave_quiet_mode();
    if (view.colored) write_all(STDOUT_FILENO, reset_attributes, sizeof reset_attributes - 1);
    view.colored = 0;
}

void close_terminal() { restore_terminal(); }
