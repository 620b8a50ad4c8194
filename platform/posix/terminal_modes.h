#pragma once

// What the program changes in the terminal and must give back on every way
// out: the modes it found and its own (no echo, no line editing of the
// terminal's own, no flow control, keys still sending signals), the piece it draws to ask
// its question and the answer the terminal still owes to it, and its
// colours.  The stop and continue handlers and the ending signals' path put
// them back from here.  Modes and colours change only while the program is
// the terminal's foreground process group.

#include <termios.h>

#include <cstddef>

#include "platform/text/line_keys.h"

// Reads the modes standard input's terminal has now; false when it has
// none to read.
bool find_modes();
const termios& found_modes();

// The terminal's editing keys (erase, kill, end of file, word erase), as
// found, and as read back on the last continue.
edit_keys found_edit_keys();

// The program's own modes, for the rest of the run.  False when they
// could not be set.
bool enter_own_modes();

// The question's piece ("─" at the start of a line) is on the screen.
void mark_question_drawn(bool drawn);

// The terminal owes the answer to the question (its time is the owner's
// to keep), or it came.  A stop (Ctrl-Z) meanwhile waits for it: the
// shell must not get it as typed text.
void expect_cursor_report();
void cursor_report_came();
bool cursor_report_pending();
// A stop came while the answer was owed: it is the caller's to carry out
// (once the answer is settled) by raising SIGTSTP again.
bool take_pending_stop();

// The program's process group is the terminal's foreground one, or there
// is no terminal to ask.
bool in_foreground();

// A stop signal the program blocks or ignores stops nothing.
bool may_be_stopped_by(int sig);

// The continue signals so far; the program was last known in front after
// this many (`in_front_after`), and a job in front leaves it only by a stop.
int continues_so_far();
void in_front_after(int continues);
bool known_in_front();

// An ending signal (SIGHUP, SIGTERM, SIGINT, SIGQUIT) is only noted by its
// handler, installed here, and acted on where the program waits.
void catch_ending_signal(int sig);
int ending_signal_noted();  // 0: none
void note_ending_signal(int sig);
// An ending signal has come or waits, not yet acted on.  Safe in a
// signal handler.
bool ending_signal_waiting();

// While the program waits for keys, the screen's last line: the prompt and
// the keys typed after it, in the terminal's charset, and the way from the
// cursor to the end of the line.  Before anything else is written below
// it (a stop, an ending), the cursor goes past the line's last row, as
// Enter takes it; continued in the foreground after the shell had the
// terminal, the program draws the line again.  The bytes must stay as
// they are until `keys_not_awaited`.
struct awaited_line {
    const char* prompt;
    size_t prompt_len;
    const char* line;
    size_t line_len;
    const char* to_end;  // from the cursor to the end of the line's last character
    size_t to_end_len;
    bool break_after;  // a line break must follow `to_end` to start a row below the line
};
void keys_awaited(const awaited_line& shown);
void keys_not_awaited();

// Light green on black, the window painted over in the new background.
// False when the terminal refused the sequences.
bool set_colors();

// Ctrl-Z hands the shell the terminal as the program found it; continued
// in the foreground, the program's own modes and colours come back.
void handle_stops();

// A change of the window's size (SIGWINCH) is noted, and acted on by the
// one who takes it: true once after each change.  It cuts a wait short.
void note_resizes();
bool take_resize();
bool resize_noted();

// Puts back the terminal's own modes alone, writing nothing: for a terminal
// that takes no output.
void restore_modes();

// Puts back what the program changed (the piece, the modes, the colours).
// Safe to call more than once.  False when the terminal refused a sequence.
bool restore_terminal();
