#pragma once

// At a terminal that the program has in its own modes, every line is
// edited and echoed by the program's line editor, with the terminal's own
// editing keys and by the characters of its charset.  A line is edited
// and echoed when the dialogue reads it: lines typed ahead or pasted show
// in order, each after the prompt that takes it.

#include <cstddef>

#include "../text/line_editing.h"

void start_own_editing(const edit_keys& keys, typed_charset charset);
bool own_editing();

// The dialogue's GBK text on its way to the screen: what follows its last
// line break is the prompt that the next typed line follows.
void note_shown(const char* gbk, size_t n);
void note_screen_cleared();

// One typed line (ended by "\n", or by End of file inside it), or as much
// of it as fits in `cap`; 0 once the input has ended.
size_t read_typed_line(char* buf, size_t cap);

// Keys typed that the dialogue has not read.
bool typed_keys_waiting();
