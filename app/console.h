#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/console_io.h"
#include "app/format.h"

// Makes `io` the console of every read and print that follows, with empty
// buffers.
void console_attach(const console_io& io);

// Hands everything printed so far to the console.
void console_flush();

// Each read returns false when the input ends before its token: the
// dialogue cannot go on, and its caller returns at once, up to the menu
// loop.  The variable then holds what the read had made of it so far.
[[nodiscard]] bool read_int(int32_t& value);
[[nodiscard]] bool read_real(float& value);
[[nodiscard]] bool read_word(char* field, size_t width);
[[nodiscard]] bool read_three_ints(int32_t& first, int32_t& second, int32_t& third);

// For a person at a terminal: a date typed as people write one (see
// `date_line`).  `taken` is false when the line held no date that `fits`,
// and the rest of that line is then dropped, so that none of it is taken
// for the answers after the date; what follows a date taken stays, as
// answers typed ahead.  False when the input ended first.
[[nodiscard]] bool read_date_line(int32_t& year, int32_t& month, int32_t& day,
                                  bool (*fits)(int32_t year, int32_t month, int32_t day),
                                  bool& taken);

// True once a read (or the pause) found the input ended: the dialogue is
// over.
bool input_ended();

void clear_screen();
void set_console_colors();

// For a person at a terminal: when `rows` more rows would push what the
// screen shows since it was cleared out of the window, something was
// printed since the person last typed a line (or saw it, see
// `mark_seen`), and no keys are typed ahead, shows `pause`, waits for a
// line (what it holds is dropped) and clears the screen.  Does nothing anywhere else.  False when
// the input ended at the pause.
[[nodiscard]] bool make_room(long rows, const char* pause);

// For a person at a terminal: `text` is shown on a line of its own once
// the typed line is used up without an answer taken, before the read waits
// for the next line; a number read that had to drop a word asks for a
// number this way.  A later hint for the same line takes the place of an
// earlier one.  Does nothing anywhere else.
void hint_for_line(const char* text);

// What the screen shows now was seen: the echo of the choice just typed.
void mark_seen();

// The rows `text` takes from a line's start: its line breaks, and at a
// terminal the rows its lines wrap into.
long rows_of(const char* text);

// A person types at a terminal: standard input and output are both it.
bool person_at_terminal();

// Writes a text of the program to standard error; at a terminal, on a
// line of its own.
void say_error(const char* text);

// Writes `format` with its placeholders filled to standard error, as
// `say_error` does; a field shows as whole characters when standard error
// is a terminal (see `format_text`).
void say_error_text(const char* format, const text_arg* args, size_t count);

// Prints formatted bytes (see `format_values`).
void say_bytes(const char* bytes, size_t n);

// Prints `format` with its placeholders filled (see `format_text`); a
// field's control bytes show as '?' on a terminal.
void say_text(const char* format, const text_arg* args, size_t count);

// Prints a text of the program, filling its placeholders in order:
// %d from an int32_t, %f and %.2f from a double, %s from a text field.
template <class... A>
void say(const char* format, const A&... a) {
    const text_arg args[sizeof...(A) + 1] = {text_value(a)...};
    say_text(format, args, sizeof...(A));
}
