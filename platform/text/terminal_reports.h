#pragma once

#include <cstddef>

// What a terminal sends back unasked-for as far as the dialogue goes: the
// answer to the question of where the cursor is ("ESC [ row ; column R"),
// and, from a terminal that misread the question, a row alone or another
// device report ("ESC [ ? 1 ; 2 c").  Such answers can turn up late, in
// the middle of a typed line or cut over two reads; they are taken out of
// the typed bytes wherever they come, and are never typed text.

struct report_filter {
    char held[24];          // the start of what may be a report
    size_t held_len = 0;
    int column = 0;         // the column of the first position report, 0 before one
    bool answered = false;  // some report has come
};

// The most bytes `take_reports` writes beyond the `n` it is given.
constexpr size_t report_hold_limit = sizeof(report_filter::held);

// Copies the typed bytes among the `n` at `in` to `out` (room for
// n + report_hold_limit) and returns how many.  The start of a report
// that the bytes end in is held for the next call.
size_t take_reports(report_filter& filter, const char* in, size_t n, char* out);

// At the end of the input: what was held is typed text after all.
size_t release_held(report_filter& filter, char* out);
