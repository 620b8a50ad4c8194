#include "line_editing.h"

#include <cstring>

namespace {

const unsigned char ctrl_h = 0x08;
const unsigned char ctrl_l = 0x0C;

const unsigned char* bytes_at(const line_editor& ed, size_t at) {
    return reinterpret_cast<const unsigned char*>(ed.line) + at;
}

// The length of the character at `at` of the line.
size_t char_at(const line_editor& ed, size_t at) {
    size_t n = typed_char_length(ed.charset, bytes_at(ed, at), ed.len - at);
    return n == 0 ? 1 : n;  // the first bytes of one, left at the input's end
}

// Control keys show as "^X", as the terminal's echo shows them.
void echo_char(const line_editor& ed, const unsigned char* p, size_t n, echo_function echo) {
    if (n == 1 && is_control_key(p[0]) && p[0] != '\t' && p[0] != '\n') {
        const char shown[2] = {'^', static_cast<char>(p[0] ^ 0x40)};
        echo(shown, 2);
    } else if (shown_as_question_mark(ed.charset, p, n)) {
        echo("?", 1);
    } else {
        echo(reinterpret_cast<const char*>(p), n);
    }
}

int char_columns(const line_editor& ed, size_t at, size_t n) {
    return typed_char_columns(ed.charset, bytes_at(ed, at), n, ed.ambiguous_wide);
}

// The columns a tab at `column` moves on: to the next tab stop, on a
// known window no further than its last column, as a terminal moves.
int tab_columns(const line_editor& ed, int column) {
    int in_row = ed.width > 0 ? column % ed.width : column;
    int stop = (in_row / 8 + 1) * 8;
    if (ed.width > 0 && stop >= ed.width) stop = in_row < ed.width - 1 ? ed.width - 1 : in_row;
    return stop - in_row;
}

// The column the first `upto` bytes of the line reach, counted on from
// the prompt's, rows after rows.  A wide character that finds one column
// left in its row goes to the next, and the column it skipped counts.
int column_after(const line_editor& ed, size_t upto) {
    int column = ed.start_column;
    for (size_t at = 0, n; at < upto; at += n) {
        n = char_at(ed, at);
        if (n == 1 && bytes_at(ed, at)[0] == '\t') {
            column += tab_columns(ed, column);
            continue;
        }
        int columns = char_columns(ed, at, n);
        if (ed.width > 1 && columns == 2 && column % ed.width == ed.width - 1) ++column;
        column += columns;
    }
    return column;
}

// Where the last character starts, with the marks that take no column of
// their own after it: a Backspace takes them all off the screen together.
size_t last_char_start(const line_editor& ed) {
    size_t cluster = 0;
    for (size_t at = 0, n; at < ed.len; at += n) {
        n = char_at(ed, at);
        if (at == 0 || char_columns(ed, at, n) != 0) cluster = at;
    }
    return cluster;
}

bool is_blank(const unsigned char* p, size_t n) { return n == 1 && (p[0] == ' ' || p[0] == '\t'); }

// Where the last word starts: words are what lies between blanks, so that
// a word of Chinese characters goes whole.  The blanks after it go too.
size_t last_word_start(const line_editor& ed) {
    size_t word = 0;
    bool after_blank = true;
    for (size_t at = 0, n; at < ed.len; at += n) {
        n = char_at(ed, at);
        bool blank = is_blank(bytes_at(ed, at), n);
        if (!blank && after_blank) word = at;
        after_blank = blank;
    }
    return word;
}

// Takes the characters from `from` on off the line and off the screen.
void erase_from(line_editor& ed, size_t from, echo_function echo) {
    int columns = column_after(ed, ed.len) - column_after(ed, from);
    for (int k = 0; k < columns; ++k) echo("\b \b", 3);
    ed.len = from;
}

edit_result insert(line_editor& ed, const unsigned char* p, size_t n, echo_function echo) {
    if (ed.len + n + 1 > sizeof ed.line) return edit_result::more;  // room is kept for "\n"
    std::memcpy(ed.line + ed.len, p, n);
    ed.len += n;
    echo_char(ed, p, n, echo);
    return edit_result::more;
}

edit_result put_char(line_editor& ed, const unsigned char* p, size_t n, const edit_keys& keys,
                     echo_function echo) {
    if (n != 1) return insert(ed, p, n, echo);
    unsigned char c = p[0];
    if (c == '\n') {
        echo("\n", 1);
        ed.line[ed.len++] = '\n';
        return edit_result::line_done;
    }
    if ((c == keys.erase && c != 0) || c == ctrl_h) {
        if (ed.len > 0) erase_from(ed, last_char_start(ed), echo);
        return edit_result::more;
    }
    if (c == keys.word_erase && c != 0) {
        erase_from(ed, last_word_start(ed), echo);
        return edit_result::more;
    }
    if (c == keys.kill && c != 0) {
        erase_from(ed, 0, echo);
        return edit_result::more;
    }
    if (c == keys.end && c != 0)
        return ed.len == 0 ? edit_result::input_end : edit_result::line_done;
    if (c == ctrl_l) return edit_result::draw_again;
    return insert(ed, p, n, echo);
}

bool is_editing_key(unsigned char c, const edit_keys& keys) {
    return c == '\n' || c == ctrl_h || c == ctrl_l ||
           (c != 0 && (c == keys.erase || c == keys.kill || c == keys.end || c == keys.word_erase));
}

}  // namespace

bool is_ignored_key(unsigned char c, const edit_keys& keys) {
    return is_control_key(c) && c != '\t' && !is_editing_key(c, keys);
}

// A key never continues a character, so a byte that decides a line is
// always the last one taken.
edit_result edit_byte(line_editor& ed, unsigned char c, const edit_keys& keys, echo_function echo) {
    ed.partial[ed.partial_len++] = c;
    edit_result r = edit_result::more;
    while (ed.partial_len > 0) {
        size_t n = typed_char_length(ed.charset, ed.partial, ed.partial_len);
        if (n == 0) return r;  // the next byte decides; four always do
        r = put_char(ed, ed.partial, n, keys, echo);
        std::memmove(ed.partial, ed.partial + n, ed.partial_len - n);
        ed.partial_len -= n;
    }
    return r;
}

void take_partial(line_editor& ed, echo_function echo) {
    for (size_t k = 0; k < ed.partial_len; ++k) insert(ed, ed.partial + k, 1, echo);
    ed.partial_len = 0;
}

void echo_line(const line_editor& ed, echo_function echo) {
    for (size_t at = 0, n; at < ed.len; at += n) {
        n = char_at(ed, at);
        echo_char(ed, bytes_at(ed, at), n, echo);
    }
}
