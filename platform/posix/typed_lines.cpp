#include "typed_lines.h"

#include "../text/columns.h"
#include "terminal_input.h"
#include "terminal_io.h"
#include "terminal_modes.h"

#include <unistd.h>

#include <cstring>

namespace {

struct typed_lines {
    bool on = false;
    edit_keys keys{};
    line_editor editor;
    size_t done_len = 0;  // a whole line is in the editor, handed on up to `handed`
    size_t handed = 0;
    bool over = false;
    char echo[1024];
    size_t echo_len = 0;
    // The screen's last line: the prompt as written, and as the terminal
    // gets it with the line typed after it, for drawing them again.
    char prompt[256];
    size_t prompt_len = 0;
    char prompt_shown[1024];
    char line_shown[4096];
    size_t line_shown_len = 0;
};

typed_lines lines;

void flush_echo() {
    write_all(STDOUT_FILENO, lines.echo, lines.echo_len);
    lines.echo_len = 0;
}

void add_echo(const char* bytes, size_t n) {
    if (lines.echo_len + n > sizeof lines.echo) flush_echo();
    std::memcpy(lines.echo + lines.echo_len, bytes, n);
    lines.echo_len += n;
}

void add_shown(const char* bytes, size_t n) {
    size_t room = sizeof lines.line_shown - lines.line_shown_len;
    if (n > room) n = room;
    std::memcpy(lines.line_shown + lines.line_shown_len, bytes, n);
    lines.line_shown_len += n;
}

// A line starts after the prompt, in the column the prompt reached.
void begin_line() {
    lines.editor.width = terminal_columns();
    screen_position prompt_end;
    advance_position(prompt_end, lines.prompt, lines.prompt_len, lines.editor.width);
    lines.editor.start_column = prompt_end.column;
    lines.editor.ambiguous_wide = device.utf8 && !device.pad_columns;
}

// Where the last line with text starts among the `n` bytes: after the
// last line break before its text; 0 when there is none.
size_t last_line_start(const char* gbk, size_t n) {
    size_t text_end = n;
    while (text_end > 0 && gbk[text_end - 1] == '\n') --text_end;
    size_t start = text_end;
    while (start > 0 && gbk[start - 1] != '\n' && gbk[start - 1] != '\r') --start;
    return start;
}

void echo_nothing(const char*, size_t) {}

// Ctrl-L: the prompt and the line so far on a line of their own.
void draw_line_again(echo_function echo) {
    if (echo == echo_nothing) return;  // keys typed ahead are shown once edited
    echo("\n", 1);
    size_t shown = shown_on_terminal(lines.prompt, lines.prompt_len, lines.prompt_shown,
                                     sizeof lines.prompt_shown);
    echo(lines.prompt_shown, shown);
    echo_line(lines.editor, echo);
}

// Edits what is held until a line is done or the input ends in it.
edit_result edit_held(echo_function echo) {
    const char* keys = held_keys();
    size_t n = held_key_count();
    size_t used = 0;
    edit_result r = edit_result::more;
    while (used < n && r == edit_result::more) {
        auto c = static_cast<unsigned char>(keys[used++]);
        if (is_ignored_key(c, lines.keys)) continue;
        r = edit_byte(lines.editor, c, lines.keys, echo);
        if (r == edit_result::draw_again) {
            draw_line_again(echo);
            r = edit_result::more;
        }
    }
    use_held_keys(used);
    return r;
}

// Waits for keys with the screen's last line ready to be drawn again.
intake await_keys() {
    size_t prompt_shown = shown_on_terminal(lines.prompt, lines.prompt_len, lines.prompt_shown,
                                            sizeof lines.prompt_shown);
    lines.line_shown_len = 0;
    echo_line(lines.editor, add_shown);
    keys_awaited(lines.prompt_shown, prompt_shown, lines.line_shown, lines.line_shown_len);
    intake got = take_typed_input(-1);
    keys_not_awaited();
    return got;
}

bool line_over(edit_result r) {
    flush_echo();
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
void edit_next_line() {
    begin_line();
    edit_result r = edit_held(echo_nothing);
    echo_line(lines.editor, add_echo);
    while (!line_over(r)) {
        if (await_keys() == intake::ended) {
            // A line begun is handed on as the terminal would hand it on.
            take_partial(lines.editor, add_echo);
            flush_echo();
            lines.over = true;
            lines.done_len = lines.editor.len;
            return;
        }
        r = edit_held(add_echo);
    }
}

size_t hand_on(char* buf, size_t cap) {
    size_t n = lines.done_len - lines.handed;
    if (n > cap) n = cap;
    std::memcpy(buf, lines.editor.line + lines.handed, n);
    lines.handed += n;
    if (lines.handed == lines.done_len) lines.done_len = lines.handed = lines.editor.len = 0;
    return n;
}

}  // namespace

void start_own_editing(const edit_keys& keys, typed_charset charset) {
    lines.on = true;
    lines.keys = keys;
    lines.editor.charset = charset;
}

bool own_editing() { return lines.on; }

// The screen's last line with text: the question before the typed line,
// also one that ends in a line break.  A line break inside `gbk` before
// its last text starts the line anew.
void note_shown(const char* gbk, size_t n) {
    size_t start = last_line_start(gbk, n);
    if (start > 0) lines.prompt_len = 0;
    size_t take = n - start;
    size_t room = sizeof lines.prompt - lines.prompt_len;
    if (take > room) take = room;  // a prompt longer than any of the program's
    std::memcpy(lines.prompt + lines.prompt_len, gbk + start, take);
    lines.prompt_len += take;
    size_t kept = last_line_start(lines.prompt, lines.prompt_len);
    std::memmove(lines.prompt, lines.prompt + kept, lines.prompt_len - kept);
    lines.prompt_len -= kept;
}

void note_screen_cleared() { lines.prompt_len = 0; }

size_t read_typed_line(char* buf, size_t cap) {
    if (lines.done_len == 0 && !lines.over) edit_next_line();
    return hand_on(buf, cap);
}

bool typed_keys_waiting() {
    take_keys_at_hand();
    return held_key_count() > 0 || lines.done_len > 0;
}
