#pragma once

#include <cstddef>

// The dialogue's input as the token readers see it: bytes looked at ahead
// of the reading point and taken one at a time.  The console owns the
// stream and its buffer and hands the readers this record; they only walk
// it.
struct input_stream {
    // The byte `k` places past the reading point, waiting for input where
    // none is there yet; -1 when the input ends before it.
    int (*byte_at)(size_t k);
    // Takes the byte at the reading point.
    void (*take)();

    int peek() const { return byte_at(0); }
};

inline bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_sign(int c) { return c == '+' || c == '-'; }
