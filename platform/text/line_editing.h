#pragma once

#include <cstddef>

// The terminal's own line editing done by the program, for the one line
// that is typed while the terminal is in the mode of the width question
// (no echo, no line editing of its own): the typed keys are shown, and
// Erase, Kill and End of file act as they would at a prompt.  The typed
// bytes are UTF-8: the question is asked of UTF-8 terminals only.

// The terminal's editing keys (its c_cc entries).
struct edit_keys {
    unsigned char erase;
    unsigned char kill;
    unsigned char end;  // end of file
};

struct line_editor {
    char line[4096];  // as the terminal's line: a byte more is dropped
    size_t len = 0;
};

enum class edit_result { more, line_done, input_end };

// Where the echo goes.
using echo_function = void (*)(const char* bytes, size_t n);

// Applies one typed byte.  line_done: `line` holds a whole line to hand on,
// ended by "\n" unless End of file ended it; the caller takes it and sets
// `len` to 0.  input_end: End of file on an empty line.
edit_result edit_byte(line_editor& editor, unsigned char c, const edit_keys& keys, echo_function echo);

// Shows the line typed so far (what was typed before it could be shown).
void echo_line(const line_editor& editor, echo_function echo);
