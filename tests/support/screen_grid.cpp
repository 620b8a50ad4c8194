/*
 * Models a terminal screen as rows of cells, each cell a string holding one glyph's bytes, with a
 * wide glyph's second cell left empty. `write` walks the bytes, passing escapes to `escape` and
 * printable characters to `print`, which wraps using the `waiting_` flag. `understood_` only ever
 * turns false, on anything not modelled. A full clear saves the current rows into `pages_` before
 * emptying the grid, and `pages()` returns those plus the present rows.
 */
#include "screen_grid.h"

#include <cstdlib>

screen_grid::screen_grid(int width, typed_charset charset, const std::string& prompt)
    : width_(width), charset_(charset) {
    // Goes through print, one column per byte, so a long prompt wraps like any text.
    for (char c : prompt) print(std::string(1, c), 1);
}

std::string& screen_grid::cell(int row, int column) {
    // Rows and columns are created on demand, and lines are padded with blanks to the width, so
    // any cell asked for exists.
    if (cells_.size() <= static_cast<size_t>(row)) cells_.resize(row + 1);
    std::vector<std::string>& line = cells_[row];
    if (line.size() < static_cast<size_t>(width_)) line.resize(width_, " ");
    return line[column];
}

void screen_grid::print(const std::string& glyph, int columns) {
    if (columns == 0) {  // a combining mark joins the cell before the cursor
        // While waiting, the cursor still sits on the last glyph itself, so the mark joins
        // column_; otherwise it joins the cell just left of the cursor.
        int before = waiting_ ? column_ : column_ - 1;
        if (before >= 0) cell(row_, before) += glyph;
        return;
    }
    // Wrapping happens only when the next glyph arrives. For example, at width 10 and column 9, a
    // two-column glyph moves to the next row and leaves column 9 blank.
    if (waiting_ || column_ + columns > width_) {
        ++row_;
        column_ = 0;
        waiting_ = false;
    }
    cell(row_, column_) = glyph;
    for (int k = 1; k < columns; ++k) cell(row_, column_ + k) = "";
    column_ += columns;
    // The cursor parks on the last column instead of passing it. For example, at width 10, a glyph
    // printed at column 9 leaves column_ at 9 with waiting_ set.
    if (column_ >= width_) {
        column_ = width_ - 1;
        waiting_ = true;
    }
}

void screen_grid::resize(int width) {
    width_ = width;
    for (std::vector<std::string>& line : cells_) line.resize(width_, " ");
    if (column_ >= width_) column_ = width_ - 1;
    waiting_ = false;
}

// Colours, the questions a program asks ("ESC [ 6 n") and private modes
// change no cell.
void screen_grid::escape(const std::string& b, size_t& at) {
    size_t start = at;
    // The ESC and the byte after it are skipped, even when that byte is not '['.
    at += 2;  // ESC [
    if (start + 1 >= b.size() || b[start + 1] != '[') {
        understood_ = false;
        return;
    }
    bool is_private = at < b.size() && (b[at] == '?' || b[at] == '>');
    if (is_private) ++at;
    int numbers[2] = {0, 0};
    int count = 0;
    bool given = false;
    while (at < b.size() && ((b[at] >= '0' && b[at] <= '9') || b[at] == ';')) {
        if (b[at] == ';') {
            // At most two parameters are kept: count stops at 1, so digits after a second ';'
            // append to the second number.
            count = count < 1 ? count + 1 : count;
        } else {
            numbers[count] = numbers[count] * 10 + (b[at] - '0');
            given = true;
        }
        ++at;
    }
    // A sequence cut off by the end of the buffer is flagged, and nothing of it is applied.
    if (at >= b.size()) {
        understood_ = false;
        return;
    }
    // Moves treat a missing or zero count as 1.
    int n = given && numbers[0] > 0 ? numbers[0] : 1;
    char final = b[at++];
    if (final == 'm' || final == 'n' || is_private) return;
    // Terminals part ways on a move or an erase while the cursor waits at
    // a full row's end: a drawing that needs one is wrong somewhere.
    if (waiting_) understood_ = false;
    waiting_ = false;
    switch (final) {
        case 'A':
            row_ = row_ > n ? row_ - n : 0;
            break;
        case 'B':
            row_ += n;
            break;
        case 'C':
            column_ = column_ + n < width_ ? column_ + n : width_ - 1;
            break;
        case 'D':
            column_ = column_ > n ? column_ - n : 0;
            break;
        case 'H':
            // Positions are 1-based with 1 as the default, so "ESC [ H" goes to row 0, column 0,
            // and a zero row is clamped to 0.
            row_ = (given ? numbers[0] : 1) - 1;
            column_ = count > 0 && numbers[1] > 0 ? numbers[1] - 1 : 0;
            if (row_ < 0) row_ = 0;
            break;
        case 'K':
            for (int c = column_; c < width_; ++c) cell(row_, c) = " ";
            break;
        case 'J':
            if (given && (numbers[0] == 2 || numbers[0] == 3)) {
                // The cleared screen's rows become a page; the cursor keeps its row and column, so
                // the next print lands at that same position on the empty grid.
                if (!cells_.empty()) pages_.push_back(rows());
                cells_.clear();  // the whole screen; the cursor stays
                break;
            }
            // Only a bare "ESC [ J" is modelled; any other number is flagged but still erased the
            // same way, from the cursor to the end of the row and every row below.
            if (given) understood_ = false;
            for (int c = column_; c < width_; ++c) cell(row_, c) = " ";
            if (cells_.size() > static_cast<size_t>(row_) + 1) cells_.resize(row_ + 1);
            break;
        default:
            understood_ = false;
    }
}

void screen_grid::write(const std::string& b) {
    for (size_t at = 0; at < b.size();) {
        unsigned char c = static_cast<unsigned char>(b[at]);
        if (c == 0x1b) {
            escape(b, at);
        } else if (c == '\r' || c == '\n' || c == '\b') {
            // LF also returns to column 0, as the output mode described for this model does.
            if (c == '\r' || c == '\n') column_ = 0;
            if (c == '\n') ++row_;
            if (c == '\b' && waiting_) understood_ = false;
            if (c == '\b' && column_ > 0) --column_;
            waiting_ = false;
            ++at;
        } else if (c == '\t') {
            // Moves to the next multiple of 8, clamped to the last column. For example, column 3
            // goes to 8.
            column_ = column_ + 8 - column_ % 8 < width_ ? column_ + 8 - column_ % 8 : width_ - 1;
            ++at;
        } else if (c < 0x20 || c == 0x7f) {
            understood_ = false;
            ++at;
        } else {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
            size_t n = typed_char_length(charset_, p, b.size() - at);
            // A zero length takes the rest of the buffer as one glyph, so the loop always
            // advances.
            if (n == 0) n = b.size() - at;
            print(b.substr(at, n), typed_char_columns(charset_, p, n, false));
            at += n;
        }
    }
    // Makes sure the cursor's row exists in cells_, so rows() lists it even when it is empty.
    cell(row_, 0);  // the cursor's row is on the screen
}

std::vector<std::string> screen_grid::rows() const {
    std::vector<std::string> out;
    for (const std::vector<std::string>& line : cells_) {
        std::string text;
        for (const std::string& c : line) text += c;
        // On an all-blank row, find_last_not_of gives npos, and npos+1 wraps to 0, which erases
        // the whole row to "".
        text.erase(text.find_last_not_of(' ') + 1);
        out.push_back(text);
    }
    return out;
}

std::vector<std::vector<std::string>> screen_grid::pages() const {
    std::vector<std::vector<std::string>> all = pages_;
    all.push_back(rows());
    return all;
}
