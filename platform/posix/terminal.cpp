#include "../platform.h"
#include "../text/half_characters.h"
#include "../text/terminal_charset.h"
#include "iconv_text.h"
#include "signals.h"
#include "terminal_io.h"
#include "terminal_input.h"
#include "terminal_modes.h"
#include "typed_lines.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Typed bytes on their way to the dialogue: a character can arrive split
// over two reads, and a line's start tells where characters start.
struct typed_text {
    char raw[1024];
    size_t raw_len = 0;
    bool line_start = true;  // the next typed byte starts a line
    typed_charset charset = typed_charset::utf8;
};

typed_text typed;

void write_out(void*, const char* bytes, size_t n) {
    if (own_editing()) note_shown(bytes, n);
    if (!device.convert_out) {
        write_all(STDOUT_FILENO, bytes, n);
    } else {
        write_converted(STDOUT_FILENO, bytes, n);
    }
}

// Errors go to standard error, converted when it is the terminal.
void write_error(void*, const char* bytes, size_t n) {
    if (device.convert_err) {
        write_converted(STDERR_FILENO, bytes, n);
    } else {
        write_all(STDERR_FILENO, bytes, n);
    }
}

// With the kernel's line editing, a lone lead byte at a typed line's end,
// what one Backspace over a two-byte character leaves, is dropped rather
// than stored as half of one.
size_t whole_characters_typed(char* buf, size_t n) {
    bool at_start = typed.line_start;
    typed.line_start = buf[n - 1] == '\n';
    return drop_half_characters(buf, n, at_start);
}

// The end of what a person types at a terminal is the usual way out
// (Ctrl-D): records not saved are kept as a signal would keep them.
size_t read_raw(void*, char* buf, size_t cap) {
    if (device.in_tty) wait_until_in_front(SIGTTIN);  // also for a line typed ahead
    size_t got;
    if (own_editing()) {
        got = read_typed_line(buf, cap);
    } else {
        got = read_stdin(buf, cap);
        if (got > 0 && device.double_byte_typing) got = whole_characters_typed(buf, got);
    }
    if (got == 0 && device.in_tty && device.out_tty) say_last_words();
    return got;
}

size_t read_typed(void*, char* buf, size_t cap) {
    if (device.in_tty) wait_until_in_front(SIGTTIN);
    for (;;) {
        size_t produced =
            convert_typed(device.from_terminal, typed.raw, typed.raw_len, buf, cap, typed.charset);
        if (produced > 0) return produced;
        size_t got = read_raw(nullptr, typed.raw + typed.raw_len, sizeof typed.raw - typed.raw_len);
        if (got == 0) return 0;  // the input ended, perhaps inside a character
        typed.raw_len += got;
    }
}

void clear_terminal(void*) {
    const char seq[] = "\x1b[H\x1b[2J\x1b[3J";
    write_all(STDOUT_FILENO, seq, sizeof seq - 1);
    note_screen_cleared();
}

void color_terminal(void*) {
    set_colors();
    note_screen_cleared();
}

winsize window_size() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = winsize{};
    return size;
}

int window_rows(void*) { return window_size().ws_row; }
int window_columns(void*) { return terminal_columns(); }

bool keys_waiting(void*) {
    if (typed.raw_len > 0) return true;
    if (own_editing()) return typed_keys_waiting();
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// The terminal's charset as the locale tells it.
void pick_converters(bool err_tty) {
    if (!device.in_tty && !device.out_tty && !err_tty) return;
    char charset[64];
    locale_codeset(charset, sizeof charset);
    device.double_byte_typing = device.in_tty && is_double_byte_charset(charset);
    typed.charset = typing_charset(charset);
    read_typed_charset(typed.charset);
    const char* typed_from = typed_text_charset(charset);
    if (device.in_tty && typed_from != nullptr) {
        device.from_terminal = iconv_open("GBK", typed_from);
    }
    const char* target = terminal_charset(charset);
    if (target == nullptr) return;
    device.utf8 = is_utf8_charset(target);
    device.pad_columns = device.utf8;
    if (device.out_tty || err_tty) device.to_terminal = iconv_open(target, "GBK");
    device.convert_out = device.out_tty && device.to_terminal != no_iconv;
    device.convert_err = err_tty && device.to_terminal != no_iconv;
}

// A terminal that shows no colours and moves no cursor, or one that does
// not say what it is: the program asks it nothing, draws plain text, and
// leaves typed lines to the kernel's line editing, since such a terminal
// is often an editor's buffer that sends whole lines.
bool plain_terminal() {
    const char* name = std::getenv("TERM");
    return name == nullptr || *name == '\0' || std::strcmp(name, "dumb") == 0;
}

bool same_terminal(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// The program edits typed lines itself where a person types at a terminal
// that shows what it is sent.
void edit_own_lines() {
    if (!find_modes()) return;
    if ((found_modes().c_lflag & ICANON) != 0) take_lines_edited_already(device.double_byte_typing);
    if (!enter_own_modes()) return;
    const termios& found = found_modes();
    start_own_editing(
        edit_keys{found.c_cc[VERASE], found.c_cc[VKILL], found.c_cc[VEOF], found.c_cc[VWERASE]},
        typed.charset);
}

// The question waits this long before the dialogue starts without its
// answer; the answer is owed this long, and a slower one is lost.
constexpr long long question_wait_ms = 200;
constexpr long long answer_owed_ms = 1000;

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The piece was drawn in column 1; where the cursor went tells its width.
// It counts from the next output on.
void note_column(int column) { device.pad_columns = column - 1 != 2; }

// The question a UTF-8 terminal is asked at the start: how wide it draws
// a box piece ("─" drawn, then where did the cursor go?).  The answer
// decides `device.pad_columns` whenever it comes; until a second after
// the question, the program does not hand the terminal back without it.
// Keys typed meanwhile are held for the line editor, in order.
void ask_box_piece_width() {
    on_first_column(note_column);
    settle_before_restore(settle_answer);
    mark_question_drawn(true);
    long long asked = now_ms();
    expect_answer(asked + answer_owed_ms);  // from before the terminal can answer
    const char ask[] = "\r\xE2\x94\x80\x1b[6n";
    write_all(STDOUT_FILENO, ask, sizeof ask - 1);
    // Room for one more chunk of keys.
    while (!terminal_answers().answered && !typing_ended() && held_key_room() >= 1024) {
        long long left = asked + question_wait_ms - now_ms();
        if (left <= 0) break;
        take_typed_input(static_cast<int>(left));
    }
    const char piece_erased[] = "\r\x1b[K";
    write_all(STDOUT_FILENO, piece_erased, sizeof piece_erased - 1);
    mark_question_drawn(false);
}

}  // namespace

console_io open_terminal() {
    device.in_tty = isatty(STDIN_FILENO) != 0;
    device.out_tty = isatty(STDOUT_FILENO) != 0;
    device.err_tty = isatty(STDERR_FILENO) != 0;
    pick_converters(device.err_tty);
    bool plain = plain_terminal();
    console_io io{};
    io.read = device.from_terminal == no_iconv ? read_raw : read_typed;
    io.write = write_out;
    io.error = write_error;
    io.out_terminal = device.out_tty;
    if (device.out_tty && !plain) {
        io.clear = clear_terminal;
        io.colors = color_terminal;
    }
    if (device.out_tty) handle_stops();
    if (device.in_tty && device.out_tty) {
        io.rows = window_rows;
        io.columns = window_columns;
        io.keys_waiting = keys_waiting;
    }
    catch_ending_signals();
    bool person = device.in_tty && device.out_tty && same_terminal(STDIN_FILENO, STDOUT_FILENO);
    if (person && !plain) edit_own_lines();
    // Terminals set to draw ambiguous-width characters in two columns
    // need no filler after them.  Keys typed already would be read as the
    // answer's neighbours; the question then waits for another run.
    if (device.utf8 && own_editing() && !keys_waiting(nullptr)) ask_box_piece_width();
    return io;
}

bool output_failed() { return device.stdout_failed || mode_writes_refused(); }

void close_terminal() { restore_terminal(); }
