#pragma once

// The bytes typed at a terminal that the program has in its own modes:
// read as they come, the terminal's answers and the sequences of its keys
// taken out, and held in order until the line editor takes them.  No wait
// outlasts an answer the terminal owes; a stop that waited for it is
// carried out once it has come.

#include <cstddef>

#include "../text/terminal_reports.h"

enum class intake { taken, timed_out, ended };

// Waits up to `timeout_ms` (-1: as long as it takes) for typed bytes and
// takes what came.  timed_out also when a signal cut the wait short.
intake take_typed_input(int timeout_ms);

// Takes what the terminal has already sent, without waiting.
void take_keys_at_hand();

// Before the program takes over: takes the lines typed ahead that the
// terminal's own line editing has finished already.  Where that editing
// erased a byte of a double-byte character, the lead byte it left before
// the line's end is dropped.
void take_lines_edited_already(bool double_byte);

// The typed bytes held, in order, and the room left for more.
const char* held_keys();
size_t held_key_count();
size_t held_key_room();
void use_held_keys(size_t n);

// The input has ended: what is held is all there is.
bool typing_ended();

const report_filter& terminal_answers();

// Where typed characters start, so that none is taken for a control.
void read_typed_charset(typed_charset charset);

// Calls `noted` once, with the column of the first position report.
void on_first_column(void (*noted)(int column));

// Waits for the answer the terminal still owes, up to its time, and takes
// it out of the input; the keys that come with it are held as any others.
void settle_answer();
