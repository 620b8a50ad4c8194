#include "terminal_reports.h"

namespace {

const char esc = '\x1b';

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The bytes of a control sequence: parameters and intermediates, then the
// final byte.
bool is_parameter(char c) { return c >= 0x20 && c <= 0x3F; }
bool is_final(char c) { return c >= 0x40 && c <= 0x7E; }

// A position report tells its column: "ESC [ row ; column R", nothing more.
int column_of(const report_filter& f) {
    int numbers[2] = {0, 0};
    int which = 0;
    for (size_t k = 2; k < f.held_len; ++k) {
        char c = f.held[k];
        if (c == ';' && which == 0) {
            which = 1;
        } else if (is_digit(c) && numbers[which] < 10000) {
            numbers[which] = numbers[which] * 10 + (c - '0');
        } else {
            return 0;  // a prefix or a third number: no position
        }
    }
    return which == 1 ? numbers[1] : 0;
}

// A whole control sequence, "ESC [" to the byte before `final_byte`, is
// held.  The answers among them are noted; the keys are only dropped.
void note_sequence(report_filter& f, char final_byte) {
    char prefix = f.held_len > 2 ? f.held[2] : '\0';
    bool device_report = final_byte == 'c' && (prefix == '?' || prefix == '>');
    if (final_byte != 'R' && final_byte != 'n' && !device_report) return;
    f.answered = true;
    if (final_byte == 'R' && f.column == 0 && !f.overlong) f.column = column_of(f);
}

void drop_held(report_filter& f) {
    f.held_len = 0;
    f.overlong = false;
}

void hold(report_filter& f, char c) {
    if (f.held_len < sizeof f.held) {
        f.held[f.held_len++] = c;
    } else {
        f.overlong = true;
    }
}

// Takes `c` into the sequence held; false when `c` ends it without being
// part of it, and is typed after all.
bool continue_sequence(report_filter& f, char c) {
    if (c == esc) {  // a new one: what was held was an Escape key or broken
        drop_held(f);
        hold(f, c);
        return true;
    }
    if (f.held_len == 1) {
        if (c != '[' && c != 'O') {  // an Escape key alone, or with Alt
            drop_held(f);
            return false;
        }
        hold(f, c);
        return true;
    }
    if (is_parameter(c)) {
        hold(f, c);
        return true;
    }
    if (is_final(c)) {
        if (f.held[1] == '[') note_sequence(f, c);
        drop_held(f);
        return true;
    }
    drop_held(f);  // broken off by a key or a character: dropped
    return false;
}

}  // namespace

size_t take_reports(report_filter& f, const char* in, size_t n, char* out) {
    size_t produced = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = in[i];
        if (f.held_len > 0 && continue_sequence(f, c)) continue;
        if (c == esc) {
            hold(f, c);
        } else {
            out[produced++] = c;
        }
    }
    return produced;
}
