#pragma once

#include <cstddef>
#include <cstdint>

// On a GBK console every two-byte character takes two columns, and the
// menu's frame is drawn on that count.  A UTF-8 terminal shows some of
// those characters (box drawing, squares, arrows, section signs, Greek and
// Cyrillic letters) in one column.  Returns the character that fills the
// second column after such a character, so the frame still closes: the
// line a box-drawing piece reaches out to the right with, a space for the
// rest.  Returns 0 for a character that takes two columns already.
char32_t second_column_filler(char32_t code_point);

// The columns a UTF-8 terminal draws a character with, by Unicode's
// widths (width_table.h): two for a wide one (CJK, Hangul, fullwidth
// forms, emoji), none for a combining mark or a zero-width joiner, one for
// any other; where the terminal draws ambiguous characters wide (it said
// so of the box piece), two for every other non-ASCII one.
int character_columns(char32_t code_point, bool ambiguous_wide);

// Where GBK text leaves the cursor on a screen `width` columns wide (0:
// unknown, no line wraps), laid out as the GBK console lays it out: a
// two-byte character in two columns, moved whole to the next row where
// it does not fit; a tab to the next multiple of 8.  Every screen the
// program writes to keeps to that layout.
struct screen_position {
    long rows = 0;   // rows begun below the first
    int column = 0;  // 0 at a line's start
};
void advance_position(screen_position& at, const char* gbk, size_t n, int width);

// The rows below the first that GBK text printed from a line's start reaches.
long rows_taken(const char* gbk, size_t n, int width);

// The screen's last line with text, kept as GBK text goes out, for the
// typed line that follows it: `kept` (`len` bytes, room for `cap`) takes
// on the `n` bytes at `gbk`.  A line break (or a carriage return) before
// text starts the line anew; line breaks at the end keep the line they
// end, as a question above its answer.  Past `cap`, the rest is dropped.
void keep_last_line(char* kept, size_t& len, size_t cap, const char* gbk, size_t n);
