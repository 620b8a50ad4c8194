#pragma once

#include <cstddef>

#include "platform/text/line_drawing.h"
#include "platform/text/line_keys.h"
#include "platform/text/line_model.h"

// A typed line at a terminal from the keys to the screen: each typed byte
// or key acts on the line, and what the screen must show of it is put in
// one buffer for one write.

// The charset is the model's and the layout's: `set_terminal` sets both.
struct line_typing {
    line_model model;
    line_layout layout;
    unsigned char partial[4];  // a character's first bytes, not yet acted on
    size_t partial_len = 0;
};

// The terminal's charset, how it draws ambiguous characters and its width
// (0 for unknown), also when the window's width changes.
void set_terminal(line_typing& typing, typed_charset charset, bool ambiguous_wide, int width);

// Starts a new line after a prompt that ends in `start_column`.
void begin_typing(line_typing& typing, int start_column);

// One typed byte: text, or a control key.  line_done: the model's line
// holds the line to hand on, ended by "\n".  list_history and redraw: the
// screen is at the start of a row, for the prompt and `draw_line_again`.
line_outcome type_byte(line_typing& typing, unsigned char c, const edit_keys& keys,
                       screen_bytes& out);

// A key that came as a whole sequence (see `key_of_sequence`).
line_outcome press_key(line_typing& typing, line_key key, screen_bytes& out);

// The first bytes of a character left at the end of the input go into the
// line as they are.
void take_partial(line_typing& typing, screen_bytes& out);

// From the cursor to the first column of the row the line starts on.
void draw_back_to_prompt(const line_typing& typing, screen_bytes& out);

// From the cursor to the end of the line's last character; true where a
// line break must still follow to start a row below it.
bool draw_to_end(const line_typing& typing, screen_bytes& out);

// The line whole, after the prompt was drawn again (a redraw, a new width).
void draw_line_again(const line_typing& typing, screen_bytes& out);
