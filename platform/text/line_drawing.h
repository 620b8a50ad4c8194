#pragma once

#include <cstddef>

#include "platform/text/line_history.h"
#include "platform/text/line_model.h"
#include "platform/text/typed_chars.h"

// How a typed line is drawn at a terminal: the bytes that take the screen
// from what it shows to what the line now is, across the rows the line
// wraps over, in one buffer for one write.  A tab is drawn as the blanks
// to its stop, a control key as "^X", a byte that is no character as "?";
// a wide character that does not fit in a row's last column goes whole to
// the next row and leaves that column blank.  A row is ended by "\n"
// alone: the terminal's output mode, which the program leaves as it found
// it, starts the next row at its first column, as for every other line.

struct line_layout {
    int start_column = 0;  // the column the line starts in, after the prompt (below `width`)
    int width = 0;         // the window's columns; 0 for unknown: no row wraps
    typed_charset charset = typed_charset::utf8;
    bool ambiguous_wide = false;  // see `typed_char_columns`
};

// What the screen shows after the prompt (see `line_view`).
struct shown_line {
    const char* bytes;
    size_t len;
    size_t cursor;
};

// Room for the most any drawing writes: every byte of the longest line
// drawn as a tab's eight blanks, or the whole history listed so.
const size_t screen_bytes_capacity = history_lines * (history_line_bytes * 8 + 16) + 64;
static_assert(screen_bytes_capacity > view_capacity * 8 + 64, "room for a whole line");

struct screen_bytes {
    char bytes[screen_bytes_capacity];
    size_t len = 0;
};

// From `before`, drawn with the cursor at its cursor, to `after`: only
// from the first character that differs on; the cursor ends at after's.
void draw_change(const line_layout& layout, const shown_line& before, const shown_line& after,
                 screen_bytes& out);

// The whole line from the line's start (after the prompt), over what the
// screen shows there, with the cursor ending at the line's cursor.
void draw_whole(const line_layout& layout, const shown_line& line, screen_bytes& out);

// From the line's cursor to the first column of the row the line starts
// on, where the prompt is drawn again.
void draw_to_prompt(const line_layout& layout, const shown_line& line, screen_bytes& out);

// From the line's cursor to where its last character ends.  True where a
// line break must still follow to start the next row (the last row is not
// full).
bool draw_to_line_end(const line_layout& layout, const shown_line& line, screen_bytes& out);

// From the line's cursor to the start of the row below the line's end, as
// Enter leaves it.
void draw_line_end(const line_layout& layout, const shown_line& line, screen_bytes& out);

// The lines typed before, oldest first, numbered from 1, each on its row,
// from the start of a row.
void draw_history(const line_layout& layout, const line_history& history, screen_bytes& out);
