#include "typed_lines.h"

#include "../text/columns.h"
#include "terminal_modes.h"
#include "terminal_state.h"

#include <unistd.h>

#include <cstring>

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
