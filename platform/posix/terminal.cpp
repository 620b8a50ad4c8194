#include "platform/platform.h"
#include "platform/text/half_characters.h"
#include "platform/text/terminal_charset.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/foreground_check.h"
#include "platform/posix/signals.h"
#include "platform/posix/steady_ms.h"
#include "platform/posix/terminal_modes.h"
#include "platform/posix/terminal_state.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The terminal's one state; the console's functions get it as their ctx.
terminal_state terminal;

terminal_state& state_of(void* ctx) { return *static_cast<terminal_state*>(ctx); }

// The answer to the box piece's question decides the padding from the
// next output on, whenever it comes: the piece was drawn in column 1, and
// where the cursor went tells its width.
void take_column_answer(terminal_state& t) {
    if (!t.column_asked || t.input.first_column == 0) return;
    t.column_asked = false;
    t.device.pad_columns = t.input.first_column - 1 != 2;
}

void write_out(void* ctx, const char* bytes, size_t n) {
    terminal_state& t = state_of(ctx);
    take_column_answer(t);
    if (t.lines.on) note_shown(t.lines, bytes, n);
    if (!t.device.convert_out) {
        write_all(t.device, STDOUT_FILENO, bytes, n);
    } else {
        write_converted(t.device, STDOUT_FILENO, bytes, n);
    }
}

// Errors go to standard error, converted when it is the terminal.
void write_error(void* ctx, const char* bytes, size_t n) {
    terminal_state& t = state_of(ctx);
    if (t.device.convert_err) {
        write_converted(t.device, STDERR_FILENO, bytes, n);
    } else {
        write_all(t.device, STDERR_FILENO, bytes, n);
    }
}

// With the kernel's line editing, a lone lead byte at a typed line's end,
// what one Backspace over a two-byte character leaves, is dropped rather
// than stored as half of one.
size_t whole_characters_typed(typed_text& typed, char* buf, size_t n) {
    bool at_start = typed.line_start;
    typed.line_start = buf[n - 1] == '\n';
    return drop_half_characters(buf, n, at_start);
}

// The bytes typed, in the terminal's charset: at a terminal the program
// edits, read with the terminal's answers and key sequences taken out and
// then edited into a line; elsewhere as the kernel hands them on.  The
// end of what a person types at a terminal is the usual way out (Ctrl-D):
// records not saved are kept as a signal would keep them.  Each read
// waits until the program is in front, also for a line typed ahead.
size_t typed_bytes(terminal_state& t, char* buf, size_t cap) {
    if (t.device.in_tty) wait_until_in_front(SIGTTIN);
    size_t got;
    if (t.lines.on) {
        got = read_typed_line(t, buf, cap);
    } else {
        got = read_stdin(t.device, buf, cap);
        if (got > 0 && t.device.double_byte_typing) got = whole_characters_typed(t.typed, buf, got);
    }
    if (got == 0 && t.device.in_tty && t.device.out_tty) say_exit_message();
    return got;
}

// The typed bytes converted to GBK, a whole character at a time.
size_t converted_bytes(terminal_state& t, char* buf, size_t cap) {
    typed_text& typed = t.typed;
    for (;;) {
        size_t produced = convert_typed(t.device.from_terminal, typed.raw, typed.raw_len, buf, cap,
                                        typed.charset);
        if (produced > 0) return produced;
        size_t got = typed_bytes(t, typed.raw + typed.raw_len, sizeof typed.raw - typed.raw_len);
        if (got == 0) return 0;  // the input ended, perhaps inside a character
        typed.raw_len += got;
    }
}

// A read of the dialogue: wait until in front, read, take out the
// terminal's answers and sequences, edit, and convert.
size_t read_terminal(void* ctx, char* buf, size_t cap) {
    terminal_state& t = state_of(ctx);
    size_t got = t.device.from_terminal == no_iconv ? typed_bytes(t, buf, cap)
                                                    : converted_bytes(t, buf, cap);
    take_column_answer(t);
    return got;
}

void clear_terminal(void* ctx) {
    terminal_state& t = state_of(ctx);
    const char seq[] = "\x1b[H\x1b[2J\x1b[3J";
    write_all(t.device, STDOUT_FILENO, seq, sizeof seq - 1);
    t.lines.prompt_len = 0;
}

void color_terminal(void* ctx) {
    if (!set_colors()) state_of(ctx).device.stdout_failed = true;
    state_of(ctx).lines.prompt_len = 0;
}

int window_rows(void*) { return window_size().ws_row; }

int window_columns(void*) { return terminal_columns(); }

bool keys_waiting(void* ctx) {
    terminal_state& t = state_of(ctx);
    if (t.typed.raw_len > 0) return true;
    if (t.lines.on) return typed_keys_waiting(t);
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// The terminal's charset as the locale tells it.
void pick_converters(terminal_state& t) {
    terminal_device& device = t.device;
    if (!device.in_tty && !device.out_tty && !device.err_tty) return;
    char charset[64];
    locale_codeset(charset, sizeof charset);
    device.double_byte_typing = device.in_tty && is_double_byte_charset(charset);
    t.typed.charset = typing_charset(charset);
    t.input.answers.charset = t.typed.charset;  // so that no typed character is taken for a control
    const char* typed_from = typed_text_charset(charset);
    if (device.in_tty && typed_from != nullptr) {
        device.from_terminal = iconv_open("GBK", typed_from);
    }
    const char* target = terminal_charset(charset);
    if (target == nullptr) return;
    device.utf8 = is_utf8_charset(target);
    device.pad_columns = device.utf8;
    if (device.out_tty || device.err_tty) device.to_terminal = iconv_open(target, "GBK");
    device.convert_out = device.out_tty && device.to_terminal != no_iconv;
    device.convert_err = device.err_tty && device.to_terminal != no_iconv;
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

// The terminal that standard output (and error, when it is the same) is,
// opened again by the program, non-blocking, so that a key's echo is one
// write that never blocks; the shell's open file keeps its flags.
void open_own_terminal(terminal_device& device) {
    if (!device.out_tty) return;
    const char* name = ttyname(STDOUT_FILENO);
    if (name == nullptr) return;
    int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (!same_terminal(fd, STDOUT_FILENO)) {
        ::close(fd);
        return;
    }
    write_terminal_through(STDOUT_FILENO, fd);
    if (device.err_tty && same_terminal(STDERR_FILENO, STDOUT_FILENO))
        write_terminal_through(STDERR_FILENO, fd);
}

// The program edits typed lines itself where a person types at a terminal
// that shows what it is sent.
void edit_own_lines(terminal_state& t) {
    if (!find_modes()) return;
    if ((found_modes().c_lflag & ICANON) != 0)
        take_lines_edited_already(t.input, t.device.double_byte_typing);
    // Started behind the shell, the change of modes stops the program
    // until it is in front: the terminal's own foreground check, made
    // with the change.  Continued, it tries again, or ends when ended.
    bool own = enter_own_modes();
    while (!own && errno == EINTR) {
        end_if_signalled(-1);
        own = enter_own_modes();
    }
    if (!own) return;
    start_own_editing(t.lines, found_edit_keys(), t.typed.charset);
    t.input.answers.keys_whole = true;
}

// The question waits this long before the dialogue starts without its
// answer; the answer is owed this long, and a slower one is lost.
constexpr long long question_wait_ms = 200;
constexpr long long cursor_report_wait_limit_ms = 1000;

// The question a UTF-8 terminal is asked at the start: how wide it draws
// a box piece ("─" drawn, then where did the cursor go?).  The answer
// decides `pad_columns` whenever it comes; until a second after the
// question, the program does not hand the terminal back without it.
// Keys typed meanwhile are held for the line editor, in order.
void ask_box_piece_width(terminal_state& t) {
    t.column_asked = true;
    mark_question_drawn(true);
    long long asked = steady_ms();
    // From before the terminal can answer.
    t.input.cursor_report_deadline_ms = asked + cursor_report_wait_limit_ms;
    expect_cursor_report();
    const char ask[] = "\r\xE2\x94\x80\x1b[6n";
    write_all(t.device, STDOUT_FILENO, ask, sizeof ask - 1);
    const size_t chunk = 1024;  // room for one more chunk of keys
    while (!t.input.answers.answered && !t.input.ended &&
           sizeof t.input.held - t.input.held_len >= chunk) {
        long long left = asked + question_wait_ms - steady_ms();
        if (left <= 0) break;
        take_typed_input(t.input, t.device, static_cast<int>(left));
    }
    take_column_answer(t);
    const char piece_erased[] = "\r\x1b[K";
    write_all(t.device, STDOUT_FILENO, piece_erased, sizeof piece_erased - 1);
    mark_question_drawn(false);
}

// Ended by a signal: the answer the terminal owes taken first, so that the
// shell does not get it as typed text, then the terminal put back; one
// that takes no output can still get its modes back.
void put_back_on_ending(bool output_stuck) {
    if (output_stuck) {
        restore_modes();
        return;
    }
    take_pending_report(terminal.input);
    if (!restore_terminal()) terminal.device.stdout_failed = true;
}

}  // namespace

console_io open_terminal() {
    terminal_state& t = terminal;
    terminal_device& device = t.device;
    device.in_tty = isatty(STDIN_FILENO) != 0;
    device.out_tty = isatty(STDOUT_FILENO) != 0;
    device.err_tty = isatty(STDERR_FILENO) != 0;
    pick_converters(t);
    bool plain = plain_terminal();
    console_io io{};
    io.ctx = &t;
    io.read = read_terminal;
    io.write = write_out;
    io.error = write_error;
    io.out_terminal = device.out_tty;
    io.err_terminal = device.err_tty;
    if (device.out_tty && !plain) {
        io.clear = clear_terminal;
        io.colors = color_terminal;
    }
    if (device.out_tty) handle_stops();
    open_own_terminal(device);
    if (device.in_tty && device.out_tty) {
        io.rows = window_rows;
        io.columns = window_columns;
        io.keys_waiting = keys_waiting;
    }
    catch_ending_signals(put_back_on_ending);
    bool person = device.in_tty && device.out_tty && same_terminal(STDIN_FILENO, STDOUT_FILENO);
    if (person && !plain) edit_own_lines(t);
    // Terminals set to draw ambiguous-width characters in two columns
    // need no filler after them.  Keys typed already would be read as the
    // answer's neighbours; the question then waits for another run.
    if (device.utf8 && t.lines.on && !keys_waiting(&t)) ask_box_piece_width(t);
    return io;
}

bool output_failed() { return terminal.device.stdout_failed; }

void close_terminal() {
    take_pending_report(terminal.input);
    if (!restore_terminal()) terminal.device.stdout_failed = true;
}
