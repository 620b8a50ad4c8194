#include "line_editing.h"

#include "columns.h"
#include "utf8.h"

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Control keys show as "^X", as the terminal's echo shows them.
void echo_byte(unsigned char c, echo_function echo) {
    if (is_control(c) && c != '\t' && c != '\n') {
        const char shown[2] = {'^', static_cast<char>(c ^ 0x40)};
        echo(shown, 2);
    } else {
        const char shown = static_cast<char>(c);
        echo(&shown, 1);
    }
}

// Where the last character of the line starts: a UTF-8 lead byte and
// the continuation bytes it announces, or a byte of its own.
size_t last_character_start(const line_editor& ed) {
    size_t at = ed.len - 1;
    while (at > 0 && ed.len - at < 4 && (static_cast<unsigned char>(ed.line[at]) & 0xC0) == 0x80) --at;
    return utf8_length(static_cast<unsigned char>(ed.line[at])) == ed.len - at ? at : ed.len - 1;
}

// The columns the character of `n` bytes at `p` took on the screen.
int columns_of(const char* p, size_t n) {
    unsigned char c = static_cast<unsigned char>(p[0]);
    if (n == 1) return is_control(c) ? 2 : 1;
    return second_column_filler(decode_utf8(reinterpret_cast<const unsigned char*>(p), n)) == 0 ? 2 : 1;
}

void erase_character(line_editor& ed, echo_function echo) {
    if (ed.len == 0) return;
    size_t start = last_character_start(ed);
    int columns = columns_of(ed.line + start, ed.len - start);
    for (int k = 0; k < columns; ++k) echo("\b \b", 3);
    ed.len = start;
}

}  // namespace

edit_result edit_byte(line_editor& ed, unsigned char c, const edit_keys& keys, echo_function echo) {
    if (c == keys.erase && c != 0) {
        erase_character(ed, echo);
        return edit_result::more;
    }
    if (c == keys.kill && c != 0) {
        while (ed.len > 0) erase_character(ed, echo);
        return edit_result::more;
    }
    if (c == keys.end && c != 0) return ed.len == 0 ? edit_result::input_end : edit_result::line_done;
    if (c == '\n') {
        echo("\n", 1);
        ed.line[ed.len++] = '\n';  // room is kept for it
        return edit_result::line_done;
    }
    if (ed.len + 1 >= sizeof ed.line) return edit_result::more;
    ed.line[ed.len++] = static_cast<char>(c);
    echo_byte(c, echo);
    return edit_result::more;
}

void echo_line(const line_editor& ed, echo_function echo) {
    for (size_t k = 0; k < ed.len; ++k) echo_byte(static_cast<unsigned char>(ed.line[k]), echo);
}
