#pragma once

// The question a UTF-8 terminal is asked at the start: how wide it draws a
// box piece ("─" drawn, then where did the cursor go?).  The answer decides
// `device.pad_columns` whenever it comes; until a second after the
// question, the program does not hand the terminal back without it.

// Asks, and waits a moment for the answer; keys typed meanwhile are held
// for the line editor, in order.
void ask_box_piece_width();
