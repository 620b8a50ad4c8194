#include "platform.h"
#include "columns.h"
#include "posix_signals.h"
#include "gbk_chars.h"
#include "posix_write.h"
#include "terminal_charset.h"
#include "typed_input.h"

#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

const iconv_t no_iconv = reinterpret_cast<iconv_t>(-1);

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
    // Where the terminal's cursor is, as far as the program's output and
    // the echo of what was typed tell.
    bool at_line_start = true;
    char raw_in[1024];
    size_t raw_len = 0;
};

terminal_state term;

// Read by the signal handlers: the colours are set.
volatile sig_atomic_t colored = 0;

// A failed write to standard output is only remembered: the dialogue goes
// on, and the exit status tells it at the end.
bool stdout_failed = false;

void write_all(int fd, const char* p, size_t n) {
    if (!write_fully(fd, p, n) && fd == STDOUT_FILENO) stdout_failed = true;
}

// Output on its way to the terminal, written in large pieces.
struct terminal_output {
    int fd;
    char buf[4096];
    size_t len = 0;

    explicit terminal_output(int to) : fd(to) {}
    ~terminal_output() { flush(); }
    void flush() {
        write_all(fd, buf, len);
        len = 0;
    }
    void put(const char* p, size_t n) {
        if (len + n > sizeof buf) flush();
        std::memcpy(buf + len, p, n);
        len += n;
    }
};

// The code point of the UTF-8 character at the start of `p`.
char32_t decode_utf8(const unsigned char* p, size_t n) {
    size_t len = utf8_length(p[0]);
    if (len == 1 || len > n) return p[0];
    char32_t cp = p[0] & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[k] & 0x3F);
    return cp;
}

// The fillers are a space or a box-drawing line (U+2500 to U+2501).
void put_utf8(terminal_output& out, char32_t cp) {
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

// Converts one GBK character.  A byte that is not GBK (a loaded field may
// hold anything) shows as '?'.  On a UTF-8 terminal a character that
// shows in one column gets a second one, as the GBK console gives it.
void put_converted(terminal_output& out, const char* c, size_t n) {
    char in_bytes[2] = {c[0], n > 1 ? c[1] : '\0'};
    char* in = in_bytes;
    size_t in_left = n;
    char converted[16];
    char* o = converted;
    size_t out_left = sizeof converted;
    iconv(term.to_terminal, nullptr, nullptr, nullptr, nullptr);
    if (iconv(term.to_terminal, &in, &in_left, &o, &out_left) == static_cast<size_t>(-1)) {
        out.put("?", 1);
        return;
    }
    size_t len = static_cast<size_t>(o - converted);
    out.put(converted, len);
    if (term.pad_columns && n == 2 && len > 0) {
        char32_t filler = second_column_filler(decode_utf8(reinterpret_cast<unsigned char*>(converted), len));
        put_utf8(out, filler);
    }
}

// Writes GBK text in the terminal's charset, a character at a time.
void write_converted(int fd, const char* bytes, size_t n) {
    terminal_output out(fd);
    for (size_t i = 0, len; i < n; i += len) {
        len = gbk_char_length(bytes + i, n - i);
        if (len == 0) len = 1;
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            out.put(bytes + i, 1);
        } else {
            put_converted(out, bytes + i, len);
        }
    }
}

void write_out(void*, const char* bytes, size_t n) {
    if (n > 0) term.at_line_start = bytes[n - 1] == '\n';
    if (!term.convert_out) {
        write_all(STDOUT_FILENO, bytes, n);
    } else {
        write_converted(STDOUT_FILENO, bytes, n);
    }
}

size_t read_raw(void*, char* buf, size_t cap) {
    for (;;) {
        if (wait_for_input(STDIN_FILENO, -1) == wait_result::interrupted) continue;
        ssize_t r = ::read(STDIN_FILENO, buf, cap);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) end_if_signalled();
        // The terminal's echo of Enter leaves the cursor at a line start.
        if (r > 0 && term.in_tty) term.at_line_start = buf[r - 1] == '\n';
        return r > 0 ? static_cast<size_t>(r) : 0;
    }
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
    colored = 1;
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

// Stopped (Ctrl-Z), the program hands the shell its own colours back; the
// handler returns once the program is continued.
void reset_and_stop(int) {
    if (colored) write_in_handler(reset_attributes, sizeof reset_attributes - 1);
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP);
    on_signal(SIGTSTP, reset_and_stop);
}

// Continued, the text goes on in green; what is on the screen stays, and
// the program still waits for the answer it waited for.
void color_again(int) {
    if (colored) write_in_handler(green_on_black, sizeof green_on_black - 1);
}

void handle_stops() {
    on_signal(SIGTSTP, reset_and_stop);
    on_signal(SIGCONT, color_again);
}

// The terminal's charset as the locale tells it.
void pick_converters(bool in_tty, bool out_tty, bool err_tty) {
    if (!in_tty && !out_tty && !err_tty) return;
    const char* old = std::setlocale(LC_CTYPE, "");
    char charset[64];
    std::snprintf(charset, sizeof charset, "%s", old ? nl_langinfo(CODESET) : "UTF-8");
    std::setlocale(LC_CTYPE, "C");
    const char* target = terminal_charset(charset);
    if (target == nullptr) return;
    term.utf8 = is_utf8_charset(target);
    term.pad_columns = term.utf8;
    if (out_tty || err_tty) term.to_terminal = iconv_open(target, "GBK");
    if (in_tty) term.from_terminal = iconv_open("GBK", target);
    term.convert_out = out_tty && term.to_terminal != no_iconv;
    term.convert_err = err_tty && term.to_terminal != no_iconv;
}

// Takes a cursor position report ("ESC [ row ; column R") out of the typed
// bytes; returns its column, 0 while none has arrived whole.
int take_position_report() {
    for (size_t at = 0; at + 1 < term.raw_len; ++at) {
        if (term.raw_in[at] != '\x1b' || term.raw_in[at + 1] != '[') continue;
        size_t end = at + 2;
        int numbers[2] = {0, 0};
        int which = 0;
        for (; end < term.raw_len; ++end) {
            char c = term.raw_in[end];
            if (c >= '0' && c <= '9' && numbers[which] < 10000) {
                numbers[which] = numbers[which] * 10 + (c - '0');
            } else if (c == ';' && which == 0) {
                which = 1;
            } else {
                break;
            }
        }
        if (end == term.raw_len) return 0;  // the rest is still coming
        if (term.raw_in[end] != 'R' || which != 1) continue;
        std::memmove(term.raw_in + at, term.raw_in + end + 1, term.raw_len - end - 1);
        term.raw_len -= end + 1 - at;
        return numbers[1];
    }
    return 0;
}

// Draws "─" at the start of the line and asks the terminal where the cursor
// went, waiting a moment for the answer.  Keys typed meanwhile stay in the
// typed input.  Returns the columns the terminal gave the character, 0
// when it did not answer in time.
int box_piece_columns() {
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return 0;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) return 0;
    const char ask[] = "\r\xE2\x94\x80\x1b[6n";
    write_all(STDOUT_FILENO, ask, sizeof ask - 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    int column = 0;
    while (column == 0 && term.raw_len < sizeof term.raw_in) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        wait_result waited = wait_for_input(STDIN_FILENO, static_cast<int>(left.count()));
        if (waited == wait_result::interrupted) continue;
        if (waited == wait_result::timed_out) break;
        ssize_t r = ::read(STDIN_FILENO, term.raw_in + term.raw_len, sizeof term.raw_in - term.raw_len);
        if (r <= 0) break;
        term.raw_len += static_cast<size_t>(r);
        column = take_position_report();
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    const char erase[] = "\r\x1b[K";
    write_all(STDOUT_FILENO, erase, sizeof erase - 1);
    return column > 0 ? column - 1 : 0;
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
    console_io io{};
    io.read = term.from_terminal == no_iconv ? read_raw : read_typed;
    io.write = write_out;
    io.error = write_error;
    if (term.out_tty) {
        io.clear = clear_terminal;
        io.colors = color_terminal;
        handle_stops();
    }
    catch_ending_signals();
    // Terminals set to draw ambiguous-width characters in two columns
    // need no filler after them.
    if (term.utf8 && term.in_tty && term.out_tty && term.from_terminal != no_iconv &&
        same_terminal(STDIN_FILENO, STDOUT_FILENO)) {
        term.pad_columns = box_piece_columns() != 2;
    }
    return io;
}

bool output_failed() { return stdout_failed; }

// A program ended from the keyboard or by a hang-up must not leave the
// shell green either.
void restore_terminal() {
    if (colored) write_all(STDOUT_FILENO, reset_attributes, sizeof reset_attributes - 1);
    colored = 0;
}

void close_terminal() { restore_terminal(); }
