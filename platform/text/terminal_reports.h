#pragma once

#include <cstddef>

// What a terminal sends that is no typed text.  Its answers: where the
// cursor is ("ESC [ row ; column R"), and from a terminal that misread the
// question, a row alone or another device report ("ESC [ ? 1 ; 2 c",
// "ESC [ > 1 ; 2 c", "ESC [ 0 n").  And the sequences its keys send:
// arrows, Home, End, function keys ("ESC [ 1 5 ~", "ESC O P"), the marks
// around a paste ("ESC [ 2 0 0 ~").  Answers can turn up late, in the middle
// of a typed line or cut over two reads; all of them are taken out of the
// typed bytes wherever they come, whole, and so is an Escape key alone.

struct report_filter {
    char held[32];  // the sequence begun, from its ESC on
    size_t held_len = 0;
    bool overlong = false;  // more of it came than `held` keeps
    int column = 0;         // the column of the first position report, 0 before one
    bool answered = false;  // some report has come
};

// Copies the typed bytes among the `n` at `in` to `out` (room for `n`) and
// returns how many.  A sequence begun at the end of the bytes is held
// until the next call ends it.
size_t take_reports(report_filter& filter, const char* in, size_t n, char* out);
