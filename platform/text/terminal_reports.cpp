#include "terminal_reports.h"

#include <cstring>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the held bytes and `c` after them can still be a report:
// ESC [, then "?" or ">" once, then digits and semicolons.
bool continues_report(const report_filter& f, char c) {
    if (f.held_len == 0) return c == '\x1b';
    if (f.held_len == 1) return c == '[';
    if (f.held_len == 2 && (c == '?' || c == '>')) return true;
    return is_digit(c) || c == ';';
}

bool ends_report(const report_filter& f, char c) { return f.held_len >= 2 && (c == 'R' || c == 'c' || c == 'n'); }

// A whole report: its bytes from "ESC [" to the final byte are held.
// Only "ESC [ row ; column R" tells a column; the first one counts.
void note_report(report_filter& f, char final_byte) {
    f.answered = true;
    if (final_byte != 'R' || f.column != 0) return;
    int numbers[2] = {0, 0};
    int which = 0;
    for (size_t k = 2; k < f.held_len; ++k) {
        char c = f.held[k];
        if (c == ';' && which == 0) {
            which = 1;
        } else if (is_digit(c) && numbers[which] < 10000) {
            numbers[which] = numbers[which] * 10 + (c - '0');
        } else {
            return;  // a prefix or a third number: no position
        }
    }
    if (which == 1 && numbers[1] > 0) f.column = numbers[1];
}

}  // namespace

size_t take_reports(report_filter& f, const char* in, size_t n, char* out) {
    size_t produced = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = in[i];
        if (ends_report(f, c)) {
            note_report(f, c);
            f.held_len = 0;
            continue;
        }
        if (continues_report(f, c) && f.held_len < sizeof f.held) {
            f.held[f.held_len++] = c;
            continue;
        }
        // Not a report after all: what was held was typed, and `c` may
        // start a report of its own.
        produced += release_held(f, out + produced);
        if (c == '\x1b') {
            f.held[f.held_len++] = c;
        } else {
            out[produced++] = c;
        }
    }
    return produced;
}

size_t release_held(report_filter& f, char* out) {
    size_t n = f.held_len;
    std::memcpy(out, f.held, n);
    f.held_len = 0;
    return n;
}
