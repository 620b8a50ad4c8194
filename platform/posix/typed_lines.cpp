#include "platform/posix/typed_lines.h"

#include "platform/text/columns.h"
#include "platform/text/half_characters.h"
#include "platform/posix/foreground_check.h"
#include "platform/posix/signals.h"
#include "platform/posix/steady_ms.h"
#include "platform/posix/terminal_modes.h"
#include "platform/posix/terminal_state.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// A key's sequence has its time from its first byte; a string, from its
// last byte so far.  `begun_before`: the sequences begun before the read.
void time_the_sequence(terminal_input& input, unsigned long begun_before) {
    unfinished now = sequence_unfinished(input.answers);
    if (now == unfinished::none) {
        input.sequence_deadline_ms = 0;
    } else if (now == unfinished::string) {
        input.sequence_deadline_ms = steady_ms() + string_pause_ms;
    } else if (input.answers.begun != begun_before || input.sequence_deadline_ms == 0) {
        input.sequence_deadline_ms = steady_ms() + key_sequence_wait_ms;
    }
}

void take(terminal_input& input, const char* chunk, size_t n) {
    unsigned long begun_before = input.answers.begun;
    input.held_len += take_reports(input.answers, chunk, n, input.held + input.held_len);
    time_the_sequence(input, begun_before);
    if (input.answers.answered) cursor_report_came();
    if (input.first_column == 0) input.first_column = input.answers.column;
}

// The milliseconds an unfinished sequence may still take (0: its time is
// over); -1 when none is under way.
int sequence_time_left(const terminal_input& input) {
    if (input.sequence_deadline_ms == 0) return -1;
    long long left = input.sequence_deadline_ms - steady_ms();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Past its time, the sequence is the keys a person pressed.
bool end_sequence_if_due(terminal_input& input) {
    if (sequence_time_left(input) != 0) return false;
    input.held_len += sequence_timed_out(input.answers, input.held + input.held_len);
    input.sequence_deadline_ms = 0;
    return true;
}

// A byte the filter held back can come out with the next one, a string
// that proves typed comes out whole, and an Escape whose time is over
// comes out as a key's two bytes: room for them is kept free.
size_t chunk_room(const terminal_input& input, size_t cap) {
    const size_t kept = longest_string + 2;
    size_t free = sizeof input.held - input.held_len;
    size_t room = free > kept ? free - kept : 0;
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

// The milliseconds the answer may still take; -1 when none is owed, or
// its time is over and it is owed no more.
int cursor_report_wait_ms(const terminal_input& input) {
    if (!cursor_report_pending()) return -1;
    long long left = input.cursor_report_deadline_ms - steady_ms();
    if (left > 0) return static_cast<int>(left);
    cursor_report_came();
    return -1;
}

int shorter(int a_ms, int b_ms) {
    if (a_ms < 0) return b_ms;
    return b_ms < 0 || a_ms < b_ms ? a_ms : b_ms;
}

// The wait is cut to the time the answer and the sequence begun may still
// take.
int wait_limit(const terminal_input& input, int timeout_ms) {
    return shorter(shorter(cursor_report_wait_ms(input), sequence_time_left(input)), timeout_ms);
}

void stop_if_pending(terminal_input& input) {
    if (!take_pending_stop()) return;
    take_pending_report(input);
    std::raise(SIGTSTP);
}

}  // namespace

intake take_typed_input(terminal_input& input, const terminal_device& device, int timeout_ms) {
    for (;;) {
        if (input.ended) {
            end_if_signalled(STDIN_FILENO);  // a hang-up ends the program as its signal does
            return intake::ended;
        }
        if (end_sequence_if_due(input)) return intake::taken;
        if (chunk_room(input, 1) == 0) return intake::timed_out;  // what is held must be used first
        wait_until_in_front(SIGTTIN);
        int limit = wait_limit(input, timeout_ms);
        char chunk[1024];
        long got = read_stdin_within(device, chunk, chunk_room(input, sizeof chunk), limit);
        stop_if_pending(input);
        if (got > 0) {
            take(input, chunk, static_cast<size_t>(got));
            return intake::taken;
        }
        if (got == 0) {
            input.ended = true;
            return intake::ended;
        }
        // Nothing came: the answer's or the sequence's time is over, or a
        // signal came.
        if (end_sequence_if_due(input)) return intake::taken;
        if (timeout_ms >= 0 || resize_noted()) return intake::timed_out;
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

void take_pending_report(terminal_input& input) {
    for (int left = cursor_report_wait_ms(input); left > 0 && !input.ended;
         left = cursor_report_wait_ms(input)) {
        if (!read_directly(input, left) && chunk_room(input, 1) == 0) break;
    }
}

namespace {

// The most one key can draw but the list of the lines typed before.
const size_t most_one_key_draws = view_capacity * 8 + 64;

// What the keys of one read drew goes out in one write, through the foreground
// check of every write.
void flush_screen(terminal_state& t) {
    screen_bytes& screen = t.lines.screen;
    if (screen.len > 0) write_all(t.device, STDOUT_FILENO, screen.bytes, screen.len);
    screen.len = 0;
}

void add_to_screen(screen_bytes& screen, const char* bytes, size_t n) {
    size_t room = sizeof screen.bytes - screen.len;
    if (n > room) n = room;
    std::memcpy(screen.bytes + screen.len, bytes, n);
    screen.len += n;
}

// The line starts after the prompt, in the column the prompt reached at
// the window's width now, below the prompt's rows above that row.
void lay_out(typed_lines& lines, const terminal_device& device) {
    int width = terminal_columns();
    screen_position prompt_end;
    advance_position(prompt_end, lines.prompt, lines.prompt_len, width);
    set_terminal(lines.typing, lines.typing.layout.charset, device.utf8 && !device.pad_columns,
                 width);
    lines.typing.layout.start_column = prompt_end.column;
    lines.prompt_rows = prompt_end.rows;
}

// From the first column of the row the line starts on to the prompt's
// first row, and all below cleared, for the prompt and the line.
void clear_from_prompt(typed_lines& lines) {
    if (lines.prompt_rows > 0) {
        char up[24];
        int n = std::snprintf(up, sizeof up, "\x1b[%ldA", lines.prompt_rows);
        add_to_screen(lines.screen, up, static_cast<size_t>(n));
    }
    add_to_screen(lines.screen, "\x1b[J", 3);
}

// The prompt and the line after it, from the start of the prompt's row.
void draw_prompt_and_line(terminal_state& t) {
    typed_lines& lines = t.lines;
    size_t shown = shown_on_terminal(t.device, lines.prompt, lines.prompt_len, lines.prompt_shown,
                                     sizeof lines.prompt_shown);
    add_to_screen(lines.screen, lines.prompt_shown, shown);
    draw_line_again(lines.typing, lines.screen);
}

// A new width: the rows stay where they were drawn (a terminal that does
// not lay its lines out again keeps them, cut where the window got
// narrower), so the way back to the prompt's first row is counted as they
// were drawn, at the old width, from the cursor's true row; from there all
// is cleared and drawn again at the new width.
void draw_for_new_width(terminal_state& t) {
    typed_lines& lines = t.lines;
    draw_back_to_prompt(lines.typing, lines.screen);
    clear_from_prompt(lines);
    lay_out(lines, t.device);
    draw_prompt_and_line(t);
    flush_screen(t);
}

// One typed byte, or a key that came whole (its mark and its byte).
line_outcome act_on_held(terminal_state& t, size_t& used) {
    typed_lines& lines = t.lines;
    auto c = static_cast<unsigned char>(t.input.held[used++]);
    if (c != static_cast<unsigned char>(key_mark)) {
        return type_byte(lines.typing, c, lines.keys, lines.screen);
    }
    if (used == t.input.held_len) return line_outcome::more;  // never: a mark comes with its key
    line_key key = key_of_byte(static_cast<unsigned char>(t.input.held[used++]));
    if (key == line_key::f7) flush_screen(t);  // the list may take the whole buffer
    return press_key(lines.typing, key, lines.screen);
}

// Edits what is held until a line is done or the input ends in it.
// drawn: the screen shows each key's work; else nothing is drawn (the
// line is drawn whole afterwards).
line_outcome edit_held(terminal_state& t, bool drawn) {
    typed_lines& lines = t.lines;
    size_t used = 0;
    line_outcome r = line_outcome::more;
    while (used < t.input.held_len && r == line_outcome::more) {
        if (sizeof lines.screen.bytes - lines.screen.len < most_one_key_draws) flush_screen(t);
        r = act_on_held(t, used);
        // Ctrl-L: what another program wrote over the line goes too.
        if (r == line_outcome::redraw && drawn) clear_from_prompt(lines);
        if (r == line_outcome::list_history || r == line_outcome::redraw) {
            if (drawn) draw_prompt_and_line(t);
            r = line_outcome::more;
        }
        if (!drawn) lines.screen.len = 0;
    }
    use_held_keys(t.input, used);
    return r;
}

// Waits for keys with the screen's last line ready to be drawn again; a
// new width is acted on at each wait (a change of the rows alone moves
// nothing on the line).
intake await_keys(terminal_state& t) {
    typed_lines& lines = t.lines;
    for (;;) {
        if (take_resize() && terminal_columns() != lines.typing.layout.width) draw_for_new_width(t);
        size_t prompt_shown = shown_on_terminal(t.device, lines.prompt, lines.prompt_len,
                                                lines.prompt_shown, sizeof lines.prompt_shown);
        draw_line_again(lines.typing, lines.screen);
        lines.line_shown_len = lines.screen.len < sizeof lines.line_shown ? lines.screen.len : 0;
        std::memcpy(lines.line_shown, lines.screen.bytes, lines.line_shown_len);
        lines.screen.len = 0;
        bool break_after = draw_to_end(lines.typing, lines.screen);
        lines.to_end_len = lines.screen.len < sizeof lines.to_end ? lines.screen.len : 0;
        std::memcpy(lines.to_end, lines.screen.bytes, lines.to_end_len);
        lines.screen.len = 0;
        keys_awaited(awaited_line{lines.prompt_shown, prompt_shown, lines.line_shown,
                                  lines.line_shown_len, lines.to_end, lines.to_end_len,
                                  break_after});
        intake got = take_typed_input(t.input, t.device, -1);
        keys_not_awaited();
        lines.keys = found_edit_keys();  // a person may have changed them while stopped
        if (got != intake::timed_out) return got;
    }
}

bool line_over(terminal_state& t, line_outcome r) {
    typed_lines& lines = t.lines;
    const line_model& model = lines.typing.model;
    flush_screen(t);
    if (r == line_outcome::line_done) {
        lines.done_len = model.len;
        if (model.line[model.len - 1] == '\n') lines.prompt_len = 0;
        return true;
    }
    if (r == line_outcome::input_end) lines.over = true;
    return lines.over;
}

// Keys typed ahead are edited first and shown as the line they make; the
// keys typed after that are drawn as they come.
void edit_next_line(terminal_state& t) {
    typed_lines& lines = t.lines;
    lay_out(lines, t.device);
    begin_typing(lines.typing, lines.typing.layout.start_column);
    line_outcome r = edit_held(t, false);
    draw_line_again(lines.typing, lines.screen);
    while (!line_over(t, r)) {
        if (await_keys(t) == intake::ended) {
            // A line begun is handed on as the terminal would hand it on.
            take_partial(lines.typing, lines.screen);
            flush_screen(t);
            lines.over = true;
            lines.done_len = lines.typing.model.len;
            return;
        }
        r = edit_held(t, true);
    }
}

size_t hand_on(typed_lines& lines, char* buf, size_t cap) {
    line_model& model = lines.typing.model;
    size_t n = lines.done_len - lines.handed;
    if (n > cap) n = cap;
    std::memcpy(buf, model.line + lines.handed, n);
    lines.handed += n;
    if (lines.handed == lines.done_len) lines.done_len = lines.handed = model.len = 0;
    return n;
}

}  // namespace

void start_own_editing(typed_lines& lines, const edit_keys& keys, typed_charset charset) {
    lines.on = true;
    lines.keys = keys;
    set_terminal(lines.typing, charset, false, 0);
    note_resizes();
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
    return t.input.held_len > 0 || t.lines.done_len > 0 ||
           sequence_unfinished(t.input.answers) != unfinished::none;
}
