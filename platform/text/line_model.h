#pragma once

#include <cstddef>

#include "platform/text/line_history.h"
#include "platform/text/line_keys.h"
#include "platform/text/typed_chars.h"

// The line a person types at a terminal, as the program edits it: its bytes
// in the terminal's charset, the cursor, what the last kill took, insert or
// overwrite, the lines typed before and a search through them.  Pure: the
// screen is drawn from it elsewhere (line_drawing.h).

const size_t line_capacity = 4096;  // as the terminal's line: a character more is dropped

// A search back through the lines typed before, by a piece of text typed
// after Ctrl-R.  Any key but the search's own takes the line found and then
// acts; Ctrl-G and Esc leave the line as it was.
struct line_search {
    bool active = false;
    bool failed = false;  // no line holds the piece as it is now
    char piece[history_line_bytes];
    size_t piece_len = 0;
    int found = 0;      // the line found, counted back as `line_back` counts; 0 for none
    size_t offset = 0;  // where the piece starts in it
};

struct line_model {
    char line[line_capacity];
    size_t len = 0;
    size_t cursor = 0;  // a byte offset at a character's start, 0 to len
    typed_charset charset = typed_charset::utf8;
    bool overwrite = false;
    char kill[line_capacity];
    size_t kill_len = 0;
    line_history history;
    int walk = 0;               // the line of the history shown, counted back; 0 for the one typed
    char typed[line_capacity];  // the line typed, kept while the history is walked
    size_t typed_len = 0;
    line_search search;
};

enum class line_outcome {
    more,
    line_done,     // `line` holds the line typed, ended by "\n", to hand on
    input_end,     // end of input on an empty line
    list_history,  // the lines typed before are to be shown, then the line again
    redraw,        // the line is to be drawn again whole
};

// Starts a new line: empty, inserting, the history walked from its end.
// The history and the last kill stay.
void begin_line(line_model& model);

line_outcome apply_action(line_model& model, line_action action);

// Types the character of `n` bytes at `p` at the cursor (over the one
// there when overwriting), or into the search's piece.  A character that
// does not fit in the line is dropped.
void type_char(line_model& model, const char* p, size_t n);

// The length of the character at `at` of the `len` bytes at `text` in the
// model's charset; 1 for the first bytes of one cut off.
size_t char_length_at(typed_charset charset, const char* text, size_t len, size_t at);

// The length of the unit at `at`: a character and the combining marks (and
// other characters of no width) after it, which the terminal draws in its
// cells.  The cursor moves over a unit, and Backspace, Delete, Ctrl-T and
// overwrite take it whole.
size_t unit_length_at(typed_charset charset, const char* text, size_t len, size_t at);

// What the screen shows after the prompt, into `out` (room for
// `view_capacity`): the line, or during a search the search and the line
// found.  Returns its length and sets `cursor` to where the cursor is.
const size_t view_capacity = line_capacity + history_line_bytes + 32;
size_t line_view(const line_model& model, char* out, size_t& cursor);
