#include "typed_lines.h"

#include "../text/columns.h"
#include "../text/half_characters.h"
#include "signals.h"
#include "terminal_modes.h"
#include "terminal_state.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

void take(terminal_input& input, const char* chunk, size_t n) {
    input.held_len += take_reports(input.answers, chunk, n, input.held + input.held_len);
    if (input.answers.answered) answer_came();
    if (input.first_column == 0) input.first_column = input.answers.column;
}

// A byte the filter held back can come out with the next one: one more
// is kept free.
size_t chunk_room(const terminal_input& input, size_t cap) {
    size_t free = sizeof input.held - input.held_len;
    size_t room = free > 0 ? free - 1 : 0;
    return room < cap ? room : cap;
}

// Reads what the terminal has within `timeout_ms`, or its end; false when
// nothing came in that time.  Signals are left to the caller.
bool read_directly(terminal_input& input, int timeout_ms) {
    char chunk[1024];
    size_t room = chunk_room(input, sizeof chunk);
    if (room == 0) return false;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&p, 1, timeout_ms);
    if (ready <= 0) return false;
    ssize_t got = ::read(STDIN_FILENO, chunk, room);
    if (got < 0 && errno == EINTR) return false;
    if (got <= 0) {
        input.ended = true;
        return false;
    }
    take(input, chunk, static_cast<size_t>(got));
    return true;
}

// The wait is cut to the time the answer may still take.
int wait_limit(int timeout_ms) {
    int owed = answer_wait_ms();
    if (owed < 0) return timeout_ms;
    return timeout_ms < 0 || owed < timeout_ms ? owed : timeout_ms;
}

void stop_if_owed(terminal_input& input) {
    if (!take_owed_stop()) return;
    settle_answer(&input);
    std::raise(SIGTSTP);
}

}  // namespace

intake take_typed_input(terminal_input& input, const terminal_device& device, int timeout_ms) {
    for (;;) {
        if (input.ended) {
            end_if_signalled(STDIN_FILENO);  // a hang-up ends the program as its signal does
            return intake::ended;
        }
        if (chunk_room(input, 1) == 0) return intake::timed_out;  // what is held must be used first
        wait_until_in_front(SIGTTIN);
        int limit = wait_limit(timeout_ms);
        char chunk[1024];
        long got = read_stdin_within(device, chunk, chunk_room(input, sizeof chunk), limit);
        stop_if_owed(input);
        if (got > 0) {
            take(input, chunk, static_cast<size_t>(got));
            return intake::taken;
        }
        if (got == 0) {
            input.ended = true;
            return intake::ended;
        }
        // Nothing came: the answer's time is over, or a signal came.
        if (timeout_ms >= 0) return intake::timed_out;
    }
}

void take_keys_at_hand(terminal_input& input) {
    while (!input.ended && read_directly(input, 0)) {
    }
}

// In the terminal's line mode a read hands on one whole line.
void take_lines_edited_already(terminal_input& input, bool double_byte) {
    char line[1024];
    pollfd p{STDIN_FILENO, POLLIN, 0};
    while (chunk_room(input, sizeof line) == sizeof line && ::poll(&p, 1, 0) == 1 &&
           (p.revents & POLLIN) != 0) {
        ssize_t got = ::read(STDIN_FILENO, line, sizeof line);
        if (got <= 0) {
            input.ended = got == 0;  // End of file typed ahead
            return;
        }
        size_t n = static_cast<size_t>(got);
        if (double_byte) n = drop_half_characters(line, n, true);
        take(input, line, n);
    }
}

void use_held_keys(terminal_input& input, size_t n) {
    std::memmove(input.held, input.held + n, input.held_len - n);
    input.held_len -= n;
}

void settle_answer(void* state) {
    terminal_input& input = *static_cast<terminal_input*>(state);
    for (int left = answer_wait_ms(); left > 0 && !input.ended; left = answer_wait_ms()) {
        if (!read_directly(input, left) && chunk_room(input, 1) == 0) break;
    }
}

namespace {

void flush_echo(terminal_state& t) {
    write_all(t.device, STDOUT_FILENO, t.lines.echo, t.lines.echo_len);
    t.lines.echo_len = 0;
}

void add_echo(void* to, const char* bytes, size_t n) {
    terminal_state& t = *static_cast<terminal_state*>(to);
    if (t.lines.echo_len + n > sizeof t.lines.echo) flush_echo(t);
    std::memcpy(t.lines.echo + t.lines.echo_len, bytes, n);
    t.lines.echo_len += n;
}

void add_shown(void* to, const char* bytes, size_t n) {
    typed_lines& lines = *static_cast<typed_lines*>(to);
    size_t room = sizeof lines.line_shown - lines.line_shown_len;
    if (n > room) n = room;
    std::memcpy(lines.line_shown + lines.line_shown_len, bytes, n);
    lines.line_shown_len += n;
}

// A line starts after the prompt, in the column the prompt reached.
void begin_line(typed_lines& lines, const terminal_device& device) {
    lines.editor.width = terminal_columns();
    screen_position prompt_end;
    advance_position(prompt_end, lines.prompt, lines.prompt_len, lines.editor.width);
    lines.editor.start_column = prompt_end.column;
    lines.editor.ambiguous_wide = device.utf8 && !device.pad_columns;
}

void echo_nothing(void*, const char*, size_t) {}

// Ctrl-L: the prompt and the line so far on a line of their own.
void draw_line_again(terminal_state& t, echo_function echo) {
    if (echo.put == echo_nothing) return;  // keys typed ahead are shown once edited
    typed_lines& lines = t.lines;
    echo("\n", 1);
    size_t shown = shown_on_terminal(t.device, lines.prompt, lines.prompt_len, lines.prompt_shown,
                                     sizeof lines.prompt_shown);
    echo(lines.prompt_shown, shown);
    echo_line(lines.editor, echo);
}

// Edits what is held until a line is done or the input ends in it.
edit_result edit_held(terminal_state& t, echo_function echo) {
    typed_lines& lines = t.lines;
    size_t used = 0;
    edit_result r = edit_result::more;
    while (used < t.input.held_len && r == edit_result::more) {
        auto c = static_cast<unsigned char>(t.input.held[used++]);
        if (is_ignored_key(c, lines.keys)) continue;
        r = edit_byte(lines.editor, c, lines.keys, echo);
        if (r == edit_result::draw_again) {
            draw_line_again(t, echo);
            r = edit_result::more;
        }
    }
    use_held_keys(t.input, used);
    return r;
}

// Waits for keys with the screen's last line ready to be drawn again.
intake await_keys(terminal_state& t) {
    typed_lines& lines = t.lines;
    size_t prompt_shown = shown_on_terminal(t.device, lines.prompt, lines.prompt_len,
                                            lines.prompt_shown, sizeof lines.prompt_shown);
    lines.line_shown_len = 0;
    echo_line(lines.editor, echo_function{add_shown, &lines});
    keys_awaited(lines.prompt_shown, prompt_shown, lines.line_shown, lines.line_shown_len);
    intake got = take_typed_input(t.input, t.device, -1);
    keys_not_awaited();
    return got;
}

bool line_over(terminal_state& t, edit_result r) {
    typed_lines& lines = t.lines;
    flush_echo(t);
    if (r == edit_result::line_done) {
        lines.done_len = lines.editor.len;
        if (lines.editor.line[lines.editor.len - 1] == '\n') lines.prompt_len = 0;
        return true;
    }
    if (r == edit_result::input_end) lines.over = true;
    return lines.over;
}

// Keys typed ahead are edited first and shown as the line they make; the
// keys typed after that are echoed as they come.
void edit_next_line(terminal_state& t) {
    typed_lines& lines = t.lines;
    const echo_function echo{add_echo, &t};
    begin_line(lines, t.device);
    edit_result r = edit_held(t, echo_function{echo_nothing, nullptr});
    echo_line(lines.editor, echo);
    while (!line_over(t, r)) {
        if (await_keys(t) == intake::ended) {
            // A line begun is handed on as the terminal would hand it on.
            take_partial(lines.editor, echo);
            flush_echo(t);
            lines.over = true;
            lines.done_len = lines.editor.len;
            return;
        }
        r = edit_held(t, echo);
    }
}

size_t hand_on(typed_lines& lines, char* buf, size_t cap) {
    size_t n = lines.done_len - lines.handed;
    if (n > cap) n = cap;
    std::memcpy(buf, lines.editor.line + lines.handed, n);
    lines.handed += n;
    if (lines.handed == lines.done_len) lines.done_len = lines.handed = lines.editor.len = 0;
    return n;
}

}  // namespace

void start_own_editing(typed_lines& lines, const edit_keys& keys, typed_charset charset) {
    lines.on = true;
    lines.keys = keys;
    lines.editor.charset = charset;
}

// The screen's last line with text: the question before the typed line.
void note_shown(typed_lines& lines, const char* gbk, size_t n) {
    keep_last_line(lines.prompt, lines.prompt_len, sizeof lines.prompt, gbk, n);
}

size_t read_typed_line(terminal_state& t, char* buf, size_t cap) {
    if (t.lines.done_len == 0 && !t.lines.over) edit_next_line(t);
    return hand_on(t.lines, buf, cap);
}

bool typed_keys_waiting(terminal_state& t) {
    take_keys_at_hand(t.input);
    return t.input.held_len > 0 || t.lines.done_len > 0;
}
