#pragma once

// The question a UTF-8 terminal is asked at the start: how wide it draws a
// box piece ("─" drawn, then where did the cursor go?).  From the question
// on, the terminal's answers are taken out of what is typed, wherever they
// come, and a line begun in the question's modes is edited by the program.

#include <cstddef>

// Asks, and waits a moment for the answer; keys typed meanwhile are
// edited and kept in order.  Decides `device.pad_columns` once answered.
void ask_box_piece_width();

bool question_asked();

// Typed bytes after the question was asked, the answers taken out: at
// most `cap` of them; 0 once the input has ended.
size_t read_after_question(char* buf, size_t cap);

// Typed bytes are held that no read has taken yet.
bool question_keys_held();
