#pragma once

// A terminal's screen as an xterm keeps it, fed the bytes the program
// writes: printed characters in cells (a wide one in two), the cursor, the
// wait at a full row's end before the next character wraps, and the moves
// and erases a typed line is drawn with (CR, LF, BS, "ESC [ n A/B/C/D",
// "ESC [ J"), and what the program writes around it ("ESC [ K", "ESC [ H",
// "ESC [ 2 J"; colours and questions change no cell).  The bytes come through the terminal's output
// mode as the program leaves it: LF starts the next row at its first column.  Rows grow downwards
// as needed; nothing scrolls away.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/text/typed_chars.h"

class screen_grid {
public:
    // A screen `width` columns wide in `charset`, its first row holding
    // `prompt` (one column a byte) with the cursor after it.
    screen_grid(int width, typed_charset charset, const std::string& prompt);

    void write(const std::string& bytes);

    // The window made `width` columns wide, as xterm does it: the rows stay
    // where they are, a narrower window cuts them, and no line is laid out
    // again.
    void resize(int width);

    // The rows' texts, each trimmed of its trailing blanks; a wide
    // character's second cell adds nothing.
    std::vector<std::string> rows() const;
    // The rows of each screen a clear ("ESC [ 2 J") ended, and the rows now.
    std::vector<std::vector<std::string>> pages() const;
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    // No byte it does not know, and no move or erase while the cursor waits
    // at a full row's end, which terminals take in different ways.
    bool understood() const { return understood_; }

private:
    void print(const std::string& glyph, int columns);
    void escape(const std::string& bytes, size_t& at);
    std::string& cell(int row, int column);

    int width_;
    typed_charset charset_;
    std::vector<std::vector<std::string>> cells_;
    std::vector<std::vector<std::string>> pages_;
    int row_ = 0, column_ = 0;
    bool waiting_ = false;  // at a full row's last column
    bool understood_ = true;
};
