#pragma once

#include <cstddef>

#include "line_keys.h"
#include "typed_chars.h"

// The line editing a terminal does in its own line mode, done by the
// program: typed characters are echoed, and the terminal's editing keys
// act on whole characters of the terminal's charset, erasing the columns
// each was drawn with.

struct line_editor {
    char line[4096];  // as the terminal's line: a character more is dropped
    size_t len = 0;
    typed_charset charset = typed_charset::utf8;
    bool ambiguous_wide = false;  // see `typed_char_columns`
    int start_column = 0;         // the column the line starts in, for tabs
    int width = 0;                // the window's columns, for wraps; 0 when unknown
    unsigned char partial[4];     // a character's first bytes, not yet echoed
    size_t partial_len = 0;
};

// draw_again: the person asked for the line to be shown again (Ctrl-L):
// the caller draws the prompt and `echo_line` on a line of their own.
enum class edit_result { more, line_done, input_end, draw_again };

// Where the echo goes: `put` is handed `to` with each piece.
struct echo_function {
    void (*put)(void* to, const char* bytes, size_t n);
    void* to;
    void operator()(const char* bytes, size_t n) const { put(to, bytes, n); }
};

// Applies one typed byte.  The editing keys act; Ctrl-L asks for the
// line again; any other byte goes into the line.  line_done: `line` holds a whole line to hand on,
// ended by "\n" unless End of file ended it; the caller takes it and sets
// `len` to 0.  input_end: End of file on an empty line.
edit_result edit_byte(line_editor& editor, unsigned char c, const edit_keys& keys,
                      echo_function echo);

// A control key (C0 but Tab, and DEL) that is none of the editing keys,
// Enter and Ctrl-L: a typed one is no text of a field, and never reaches
// the editor.
bool is_ignored_key(unsigned char c, const edit_keys& keys);

// The first bytes of a character held at the end of the input go into the
// line as they are.
void take_partial(line_editor& editor, echo_function echo);

// Shows the line typed so far as its echo showed it.
void echo_line(const line_editor& editor, echo_function echo);
