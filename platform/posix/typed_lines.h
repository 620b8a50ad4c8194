#pragma once

// At a terminal that the program has in its own modes, every line is
// edited and echoed by the program's line editor, with the terminal's own
// editing keys and by the characters of its charset.  A line is edited
// and echoed when the dialogue reads it: lines typed ahead or pasted show
// in order, each after the prompt that takes it.

#include <cstddef>

#include "../text/line_editing.h"

// The line being edited and what the screen's last line shows; part of
// the terminal's state.
struct typed_lines {
    bool on = false;
    edit_keys keys{};
    line_editor editor;
    size_t done_len = 0;  // a whole line is in the editor, handed on up to `handed`
    size_t handed = 0;
    bool over = false;
    char echo[1024];
    size_t echo_len = 0;
    // The screen's last line: the prompt as written, and as the terminal
    // gets it with the line typed after it, for drawing them again.
    char prompt[256];
    size_t prompt_len = 0;
    char prompt_shown[1024];
    char line_shown[4096];
    size_t line_shown_len = 0;
};

struct terminal_state;

void start_own_editing(typed_lines& lines, const edit_keys& keys, typed_charset charset);

// The dialogue's GBK text on its way to the screen: what follows its last
// line break is the prompt that the next typed line follows.
void note_shown(typed_lines& lines, const char* gbk, size_t n);

// One typed line (ended by "\n", or by End of file inside it), or as much
// of it as fits in `cap`; 0 once the input has ended.
size_t read_typed_line(terminal_state& t, char* buf, size_t cap);

// Keys typed that the dialogue has not read.
bool typed_keys_waiting(terminal_state& t);
