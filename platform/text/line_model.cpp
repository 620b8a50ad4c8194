/*
 * Applies typed characters and named actions to a line_model and builds what is shown after the
 * prompt. apply_action first lets an active search keep its own keys. Otherwise it takes the found
 * line through end_search before the key acts, answers enter and redraw itself, sends history
 * moves and the search's start through use_history, and passes the rest to edit. Positions are
 * byte offsets moved a unit at a time, so a character and its combining marks go together. Because
 * the double-byte charsets cannot be read backwards, every backward step walks from the line's
 * start.
 */
#include "platform/text/line_model.h"

#include "platform/text/utf8.h"
#include "platform/text/width_table.h"

#include <algorithm>
#include <cstring>

namespace {

// A character of no width that is drawn in the cells of the one before it.
bool is_mark(typed_charset charset, const char* text, size_t len, size_t at) {
    // Only UTF-8 is decoded for width; in the double-byte charsets nothing counts as a mark, so
    // each unit there is one character.
    if (charset != typed_charset::utf8) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text) + at;
    size_t n = char_length_at(charset, text, len, at);
    return n > 1 && unicode_columns(decode_utf8(p, n)) == 0;
}

size_t char_at(const line_model& m, size_t at) {
    return unit_length_at(m.charset, m.line, m.len, at);
}

// The start of the character before `at` (at > 0) of the `len` bytes at
// `text`.  The double-byte charsets cannot be read backwards, so the text
// is walked from its start.
size_t char_before_in(typed_charset charset, const char* text, size_t len, size_t at) {
    size_t start = 0;
    // Stops at the first character whose end reaches `at`: for "aé" (é two bytes) and at 3, start
    // goes 0 then 1, and 1+2 is not below 3, so 1 is returned.
    for (size_t next; (next = start + char_length_at(charset, text, len, start)) < at;) {
        start = next;
    }
    return start;
}

// The start of the unit before `at`.
size_t char_before(const line_model& m, size_t at) {
    size_t start = char_before_in(m.charset, m.line, m.len, at);
    // Marks are stepped over so that the result starts a whole unit, where the cursor must stay.
    while (start > 0 && is_mark(m.charset, m.line, m.len, start)) {
        start = char_before_in(m.charset, m.line, m.len, start);
    }
    return start;
}

bool is_blank(const line_model& m, size_t at) {
    return char_at(m, at) == 1 && (m.line[at] == ' ' || m.line[at] == '\t');
}

// Words are what lies between blanks, so that a word of Chinese
// characters goes whole.  Back: over the blanks, then over the word.
size_t word_start_before(const line_model& m, size_t at) {
    while (at > 0 && is_blank(m, char_before(m, at))) at = char_before(m, at);
    while (at > 0 && !is_blank(m, char_before(m, at))) at = char_before(m, at);
    return at;
}

// Forward: over the blanks, then over the word, to the word's end.
size_t word_end_after(const line_model& m, size_t at) {
    while (at < m.len && is_blank(m, at)) at += char_at(m, at);
    while (at < m.len && !is_blank(m, at)) at += char_at(m, at);
    return at;
}

void erase(line_model& m, size_t from, size_t to) {
    std::memmove(m.line + from, m.line + to, m.len - to);
    m.len -= to - from;
    // A cursor after the erased bytes shifts left by their count, and one inside them lands at
    // `from`: in "abcdef", erasing 1..3 moves cursor 5 to 3 and cursor 2 to 1.
    if (m.cursor > to) {
        m.cursor -= to - from;
    } else if (m.cursor > from) {
        m.cursor = from;
    }
}

// Room is always kept for the "\n" that ends a line handed on.
bool insert(line_model& m, const char* p, size_t n) {
    // The +1 is the byte enter appends; an insertion that would overflow is dropped whole, so a
    // yank never comes back cut.
    if (m.len + n + 1 > line_capacity) return false;
    std::memmove(m.line + m.cursor + n, m.line + m.cursor, m.len - m.cursor);
    std::memcpy(m.line + m.cursor, p, n);
    m.len += n;
    m.cursor += n;
    return true;
}

// An empty kill leaves the last one to be put back.
void kill(line_model& m, size_t from, size_t to) {
    if (from == to) return;
    // Only the latest kill is kept, and each new one replaces it for yank.
    std::memcpy(m.kill, m.line + from, to - from);
    m.kill_len = to - from;
    erase(m, from, to);
}

void transpose(line_model& m) {
    if (m.cursor == 0 || m.len == 0) return;
    // At the line's end the last two units swap; elsewhere the unit before the cursor swaps with
    // the one under it. With "abc" and the cursor at 3: second 2, first 1, end 3, giving "acb"
    // with the cursor at 3.
    size_t second = m.cursor == m.len ? char_before(m, m.len) : m.cursor;
    if (second == 0) return;  // one character only
    size_t first = char_before(m, second);
    size_t end = second + char_at(m, second);
    // rotate puts the second unit first even when the two differ in byte length.
    std::rotate(m.line + first, m.line + second, m.line + end);
    m.cursor = end;
}

void load(line_model& m, const char* p, size_t n) {
    std::memcpy(m.line, p, n);
    m.len = m.cursor = n;
}

// Shows the history's line `back` (0: the line typed).
void walk_to(line_model& m, int back) {
    // A step past the oldest line, below the typed line, or to the line already shown does
    // nothing.
    if (back < 0 || back > m.history.count || back == m.walk) return;
    // The typed line is saved only when it is left, so walking between history lines never
    // overwrites it.
    if (m.walk == 0) {
        std::memcpy(m.typed, m.line, m.len);
        m.typed_len = m.len;
    }
    m.walk = back;
    if (back == 0) {
        load(m, m.typed, m.typed_len);
        return;
    }
    size_t n;
    const char* line = line_back(m.history, back, n);
    load(m, line, n);
}

void history_by_start(line_model& m) {
    // The match is looked for from one line older than the one shown, so pressing again goes on to
    // older lines; the cursor stays where it was.
    int back = line_beginning(m.history, m.walk + 1, m.line, m.cursor);
    if (back == 0) return;
    size_t cursor = m.cursor;
    walk_to(m, back);
    m.cursor = cursor;
}

void find(line_model& m, int from) {
    line_search& s = m.search;
    size_t offset = 0;
    int back = line_holding(m.history, from, m.charset, s.piece, s.piece_len, offset);
    // A failed find keeps the previous found line and offset, so the last match stays shown,
    // marked failed.
    s.failed = back == 0;
    if (back != 0) {
        s.found = back;
        s.offset = offset;
    }
}

// The keys a search takes for itself; false for a key that ends it.
bool search_key(line_model& m, line_action action) {
    line_search& s = m.search;
    if (action == line_action::search_back) {
        if (s.piece_len > 0) find(m, s.found + 1);
    } else if (action == line_action::backspace) {
        // Drops the piece's last character, then searches again from the newest line, since the
        // shorter piece may match a nearer one.
        if (s.piece_len > 0)
            s.piece_len = char_before_in(m.charset, s.piece, s.piece_len, s.piece_len);
        s.found = 0;
        s.failed = false;
        if (s.piece_len > 0) find(m, 1);
    } else if (action == line_action::cancel || action == line_action::clear_line) {
        // Returning true keeps apply_action from calling end_search, so the found line is not
        // taken and the line stays as it was.
        s.active = false;
    } else {
        return false;
    }
    return true;
}

void end_search(line_model& m) {
    m.search.active = false;
    if (m.search.found == 0) return;
    walk_to(m, m.search.found);
    m.cursor = m.search.offset;
}

line_outcome enter(line_model& m) {
    // The line is remembered before the "\n" is added; insert always leaves room for that byte.
    remember_line(m.history, m.line, m.len);
    m.line[m.len++] = '\n';
    m.cursor = m.len;
    m.walk = 0;
    return line_outcome::line_done;
}

}  // namespace

size_t char_length_at(typed_charset charset, const char* text, size_t len, size_t at) {
    size_t n =
        typed_char_length(charset, reinterpret_cast<const unsigned char*>(text) + at, len - at);
    // A cut-off start counts as one byte, so every walk over the text moves forward.
    return n == 0 ? 1 : n;
}

size_t unit_length_at(typed_charset charset, const char* text, size_t len, size_t at) {
    size_t n = char_length_at(charset, text, len, at);
    while (at + n < len && is_mark(charset, text, len, at + n)) {
        n += char_length_at(charset, text, len, at + n);
    }
    return n;
}

void begin_line(line_model& m) {
    m.len = m.cursor = 0;
    m.overwrite = false;
    m.walk = 0;
    m.search = line_search{};
}

namespace {

line_outcome edit(line_model& m, line_action action) {
    switch (action) {
        case line_action::char_left:
            if (m.cursor > 0) m.cursor = char_before(m, m.cursor);
            break;
        case line_action::char_right:
            if (m.cursor < m.len) m.cursor += char_at(m, m.cursor);
            break;
        case line_action::word_left:
            m.cursor = word_start_before(m, m.cursor);
            break;
        case line_action::word_right:
            m.cursor = word_end_after(m, m.cursor);
            break;
        case line_action::home:
            m.cursor = 0;
            break;
        case line_action::end:
            m.cursor = m.len;
            break;
        case line_action::delete_or_end_input:
            // Only an empty line ends the input; otherwise this falls through and deletes like
            // delete_char.
            if (m.len == 0) return line_outcome::input_end;
            // fall through
        case line_action::delete_char:
            if (m.cursor < m.len) erase(m, m.cursor, m.cursor + char_at(m, m.cursor));
            break;
        case line_action::backspace:
            if (m.cursor > 0) erase(m, char_before(m, m.cursor), m.cursor);
            break;
        case line_action::kill_to_end:
            kill(m, m.cursor, m.len);
            break;
        case line_action::kill_to_start:
            kill(m, 0, m.cursor);
            break;
        case line_action::kill_word_back:
            kill(m, word_start_before(m, m.cursor), m.cursor);
            break;
        case line_action::kill_word_forward:
            kill(m, m.cursor, word_end_after(m, m.cursor));
            break;
        case line_action::yank:
            insert(m, m.kill, m.kill_len);
            break;
        case line_action::transpose:
            transpose(m);
            break;
        case line_action::toggle_overwrite:
            m.overwrite = !m.overwrite;
            break;
        case line_action::clear_line:
            m.len = m.cursor = 0;
            break;
        default:
            break;
    }
    return line_outcome::more;
}

line_outcome use_history(line_model& m, line_action action) {
    switch (action) {
        case line_action::history_prev:
            walk_to(m, m.walk + 1);
            break;
        case line_action::history_next:
            walk_to(m, m.walk - 1);
            break;
        case line_action::history_first:
            walk_to(m, m.history.count);
            break;
        case line_action::history_last:
            // The newest history line is 1; with an empty history this returns to the typed line,
            // 0.
            walk_to(m, m.history.count > 0 ? 1 : 0);
            break;
        case line_action::history_by_start:
            history_by_start(m);
            break;
        case line_action::search_back:
            m.search = line_search{};
            m.search.active = true;
            break;
        case line_action::history_list:
            if (m.history.count > 0) return line_outcome::list_history;
            break;
        default:
            return edit(m, action);
    }
    return line_outcome::more;
}

}  // namespace

line_outcome apply_action(line_model& m, line_action action) {
    // Any key the search does not take ends it with the found line in place, then acts as usual,
    // so Enter hands on the line found.
    if (m.search.active) {
        if (search_key(m, action)) return line_outcome::more;
        end_search(m);
    }
    if (action == line_action::enter) return enter(m);
    if (action == line_action::redraw) return line_outcome::redraw;
    return use_history(m, action);
}

void type_char(line_model& m, const char* p, size_t n) {
    line_search& s = m.search;
    if (s.active) {
        // A character that would overflow the piece is dropped; otherwise the search looks again
        // from the current find, which stays shown if it still holds the longer piece.
        if (s.piece_len + n > sizeof s.piece) return;
        std::memcpy(s.piece + s.piece_len, p, n);
        s.piece_len += n;
        find(m, s.found > 0 ? s.found : 1);
        return;
    }
    if (m.overwrite && m.cursor < m.len) {
        size_t old = char_at(m, m.cursor);
        // Checked before erasing, so a character too big for the line leaves the old one in place;
        // this mirrors insert's test as it would be after the erase.
        if (m.len - old + n + 1 > line_capacity) return;
        erase(m, m.cursor, m.cursor + old);
    }
    insert(m, p, n);
}

size_t line_view(const line_model& m, char* out, size_t& cursor) {
    const line_search& s = m.search;
    if (!s.active) {
        std::memcpy(out, m.line, m.len);
        cursor = m.cursor;
        return m.len;
    }
    const char* head = s.failed ? "(failed reverse-i-search)`" : "(reverse-i-search)`";
    size_t n = std::strlen(head);
    std::memcpy(out, head, n);
    std::memcpy(out + n, s.piece, s.piece_len);
    n += s.piece_len;
    std::memcpy(out + n, "': ", 3);
    n += 3;
    size_t shown_len = m.len;
    const char* shown = m.line;
    // With no find, the line shown is the model's own and its cursor is offset past the search
    // text; with a find, the cursor goes where the piece starts.
    cursor = n + m.cursor;
    if (s.found != 0) {
        shown = line_back(m.history, s.found, shown_len);
        cursor = n + s.offset;
    }
    std::memcpy(out + n, shown, shown_len);
    return n + shown_len;
}
