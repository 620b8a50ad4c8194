#pragma once

// What the program changes in the terminal and must give back on every way
// out: the modes it found and those it sets while it asks the width
// question, the piece it draws to ask, and its colours.  The stop and
// continue handlers and the ending signals' path put them back from here.

#include <termios.h>

// Reads the modes standard input's terminal has now; false when it has
// none to read.
bool find_modes();
const termios& found_modes();

// The question's modes: no echo and no line editing of the terminal's own,
// keys still sending signals.  False when they could not be set.
bool enter_quiet_mode();
void leave_quiet_mode();
bool in_quiet_mode();

// The question's piece ("─" at the start of a line) is on the screen.
void mark_question_drawn(bool drawn);
bool question_drawn();

// Light green on black, the window painted over in the new background.
void set_colors();

// Ctrl-Z hands the shell the terminal as the program found it; continued,
// the program's own modes and colours come back.
void handle_stops();

// True once the terminal refused a sequence written to standard output.
bool mode_writes_refused();

// Puts back what the program changed (the piece, the modes, the colours).
// Safe to call more than once.
void restore_terminal();
