#pragma once

// Everything the program knows of the terminal it talks to, in one place:
// the device and its converters, the typed bytes on their way in, the line
// being edited and what the screen's last line shows.  The terminal's
// console (terminal.cpp) owns the one of them and hands it to each step
// of a read or a write.  What the stop, continue and ending handlers must
// touch (the modes, the colours, the question's piece) is apart from it, in
// terminal_modes.cpp, where a handler may reach it.

#include "platform/posix/terminal_io.h"
#include "platform/posix/typed_lines.h"

// Typed bytes on their way to the dialogue: a character can arrive split
// over two reads, and a line's start tells where characters start.
struct typed_text {
    char raw[1024];
    size_t raw_len = 0;
    bool line_start = true;  // the next typed byte starts a line
    typed_charset charset = typed_charset::utf8;
};

struct terminal_state {
    terminal_device device;
    typed_text typed;
    terminal_input input;
    typed_lines lines;
    bool column_asked = false;  // the box piece's width is asked, not yet known
};
