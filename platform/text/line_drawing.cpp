/*
 * Turns a typed line into the terminal bytes that redraw it. A walker lays the line's characters
 * out row by row as the terminal would, wrapping at `width` and moving a wide character that does
 * not fit to the next row, and either only tracks where it is or also draws from a given byte on.
 * `position` replays that layout to map a byte offset to a row and column, and `alike` finds the
 * prefix the old and new line share. The public functions combine these with relative cursor
 * moves, so every move is measured from where the cursor is, never from an absolute screen
 * position.
 */
#include "platform/text/line_drawing.h"

#include <cstdio>
#include <cstring>

namespace {

struct spot {
    long row = 0;  // rows below the line's first
    int column = 0;
};

void put(screen_bytes& out, const char* p, size_t n) {
    // When the room left is short, the bytes are cut rather than written past the buffer.
    if (n > sizeof out.bytes - out.len)
        n = sizeof out.bytes - out.len;  // never: sized for the most
    std::memcpy(out.bytes + out.len, p, n);
    out.len += n;
}

void put(screen_bytes& out, const char* text) { put(out, text, std::strlen(text)); }

void put_blanks(screen_bytes& out, int n) {
    for (int k = 0; k < n; ++k) put(out, " ", 1);
}

// A cursor move by `n` (> 0) with the final byte `final`: "ESC [ n A".
void put_move(screen_bytes& out, long n, char final) {
    char move[24];
    // With n of 1 the number is left out: "ESC [ A" moves one row, as the terminal reads a missing
    // parameter.
    int len = n == 1 ? std::snprintf(move, sizeof move, "\x1b[%c", final)
                     : std::snprintf(move, sizeof move, "\x1b[%ld%c", n, final);
    put(out, move, static_cast<size_t>(len));
}

void move(screen_bytes& out, spot from, spot to) {
    // Rows move first with CSI A or B, then the column: CR to reach column 0, a backspace for one
    // column left, otherwise CSI D or C with the distance. From column 10 to column 3 this writes
    // "ESC [ 7 D".
    if (to.row < from.row) put_move(out, from.row - to.row, 'A');
    if (to.row > from.row) put_move(out, to.row - from.row, 'B');
    if (to.column == from.column) return;
    if (to.column == 0) {
        put(out, "\r", 1);
    } else if (to.column == from.column - 1) {
        put(out, "\b", 1);
    } else if (to.column < from.column) {
        put_move(out, from.column - to.column, 'D');
    } else {
        put_move(out, to.column - from.column, 'C');
    }
}

// Steps through a line's characters as the terminal lays them out, and
// draws them from `from` on into `out` where one is given.
class walker {
public:
    walker(const line_layout& layout, const shown_line& line) : layout_(layout), line_(line) {
        at_.column = layout.start_column;
    }

    spot at() const { return at_; }
    bool at_edge() const { return edge_; }  // the last row drawn is full: the cursor waits there

    void walk(size_t upto, size_t from, screen_bytes* out) {
        // `next_` survives between calls, so each walk goes on from where the last one stopped.
        // Characters before `from` only advance the spot, because the screen already shows them;
        // only those starting at or after `from` are drawn.
        while (next_ < upto) {
            size_t n = char_length_at(layout_.charset, line_.bytes, line_.len, next_);
            step(reinterpret_cast<const unsigned char*>(line_.bytes) + next_, n,
                 next_ >= from ? out : nullptr);
            next_ += n;
        }
    }

private:
    void step(const unsigned char* p, size_t n, screen_bytes* out) {
        int width = layout_.width;
        // A tab goes to the next multiple of 8 in the row: at column 13 it takes 8 - 13 % 8 = 3
        // columns, reaching 16.
        int columns = n == 1 && p[0] == '\t'
                          ? 8 - at_.column % 8
                          : typed_char_columns(layout_.charset, p, n, layout_.ambiguous_wide);
        // A tab never wraps; it is cut at the row's end. With width 20 and column 18, a 6-column
        // tab becomes 2.
        if (width > 0 && n == 1 && p[0] == '\t' && at_.column + columns > width) {
            columns = width - at_.column;
        }
        // A character that overflows the row but fits in a whole row starts the next one. With
        // width 80, column 79 and a wide character, one blank fills the hole and the character
        // goes to row + 1, column 0. A character wider than the row is not moved.
        if (width > 0 && at_.column + columns > width && columns <= width) {
            if (out != nullptr) put_blanks(*out, width - at_.column);  // the hole
            ++at_.row;
            at_.column = 0;
        }
        if (out != nullptr) draw(p, n, columns, *out);
        at_.column += columns;
        // Only a character that takes columns ends a wait at the edge; a zero-width mark drawn
        // after a full row leaves `edge_` set.
        if (columns > 0) edge_ = false;
        // Reaching the width puts the spot at the next row's start, while the terminal's cursor
        // stays in the last column until more is drawn; `edge_` records that gap.
        if (width > 0 && at_.column >= width) {
            ++at_.row;
            at_.column = 0;
            edge_ = true;
        }
    }

    void draw(const unsigned char* p, size_t n, int columns, screen_bytes& out) {
        if (n == 1 && p[0] == '\t') {
            put_blanks(out, columns);
        } else if (n == 1 && is_control_key(p[0])) {
            // XOR with 0x40 gives the caret form: 0x01 shows as "^A" and 0x7F as "^?".
            const char shown[2] = {'^', static_cast<char>(p[0] ^ 0x40)};
            put(out, shown, 2);
        } else if (shown_as_question_mark(layout_.charset, p, n)) {
            put(out, "?", 1);
        } else {
            put(out, reinterpret_cast<const char*>(p), n);
        }
    }

    const line_layout& layout_;
    const shown_line& line_;
    size_t next_ = 0;
    spot at_;
    bool edge_ = false;
};

spot position(const line_layout& layout, const shown_line& line, size_t upto) {
    walker w(layout, line);
    // Passing `line.len` as `from` and no buffer makes this a layout replay that writes nothing.
    w.walk(upto, line.len, nullptr);
    return w.at();
}

// How many bytes of whole characters, each with its marks, the two lines
// begin with alike: a mark added or taken draws its letter again.
size_t alike(const line_layout& layout, const shown_line& a, const shown_line& b) {
    size_t at = 0;
    while (at < a.len && at < b.len) {
        // Both lines must split into units of the same length at `at`, so a match always ends on a
        // boundary of both; the length check keeps the memcmp inside `b`.
        size_t n = unit_length_at(layout.charset, a.bytes, a.len, at);
        if (n != unit_length_at(layout.charset, b.bytes, b.len, at)) break;
        if (at + n > b.len || std::memcmp(a.bytes + at, b.bytes + at, n) != 0) break;
        at += n;
    }
    return at;
}

// Draws `line` from `from` on with the cursor at `from`; a full last row
// is left for the next one, so that the cursor is where the layout says.
spot draw_rest(const line_layout& layout, const shown_line& line, size_t from, screen_bytes& out) {
    walker w(layout, line);
    w.walk(line.len, from, &out);
    // After a full last row the terminal's cursor still sits in that row's last column while the
    // spot says the next row's start; the "\n" brings the cursor to the spot. Nothing is written
    // when nothing was drawn.
    if (w.at_edge() && from < line.len) put(out, "\n");
    return w.at();
}

}  // namespace

void draw_change(const line_layout& layout, const shown_line& before, const shown_line& after,
                 screen_bytes& out) {
    spot cursor = position(layout, before, before.cursor);
    size_t same = alike(layout, before, after);
    // When the lines are identical, only the cursor moves.
    if (same < before.len || same < after.len) {
        spot from = position(layout, after, same);
        move(out, cursor, from);
        // "ESC [ J" erases from the cursor to the screen's end, removing what a longer old line
        // left behind; when the old line is a prefix of the new one, drawing alone covers it.
        if (same < before.len) put(out, "\x1b[J");
        cursor = draw_rest(layout, after, same, out);
    }
    move(out, cursor, position(layout, after, after.cursor));
}

void draw_whole(const line_layout& layout, const shown_line& line, screen_bytes& out) {
    spot end = draw_rest(layout, line, 0, out);
    move(out, end, position(layout, line, line.cursor));
}

void draw_to_prompt(const line_layout& layout, const shown_line& line, screen_bytes& out) {
    spot cursor = position(layout, line, line.cursor);
    // Goes up by the cursor's row within the line, then CR to the first column.
    if (cursor.row > 0) put_move(out, cursor.row, 'A');
    put(out, "\r", 1);
}

bool draw_to_line_end(const line_layout& layout, const shown_line& line, screen_bytes& out) {
    spot end = position(layout, line, line.len);
    move(out, position(layout, line, line.cursor), end);
    // False only when the line wrapped and ends exactly at a row's start: the full row already
    // took the cursor there. An empty line gives row 0, so true.
    return end.row == 0 || end.column != 0;
}

void draw_line_end(const line_layout& layout, const shown_line& line, screen_bytes& out) {
    if (draw_to_line_end(layout, line, out)) put(out, "\n");
}

void draw_history(const line_layout& layout, const line_history& history, screen_bytes& out) {
    for (int back = history.count; back >= 1; --back) {
        char number[16];
        // Oldest first: with a count of 3, `back` 3 gives "1: " and `back` 1 gives "3: ".
        int n = std::snprintf(number, sizeof number, "%d: ", history.count - back + 1);
        put(out, number, static_cast<size_t>(n));
        shown_line line{nullptr, 0, 0};
        line.bytes = line_back(history, back, line.len);
        line_layout after_number = layout;
        // The line is laid out after its number, so "12: " makes the line start in column 4 and
        // wraps are counted from there.
        after_number.start_column = n;
        spot end = draw_rest(after_number, line, 0, out);
        // A line that filled its last row already ended at the next row's start through
        // draw_rest's "\n"; any other, an empty one included, needs one here.
        if (end.row == 0 || end.column != 0) put(out, "\n");
    }
}
