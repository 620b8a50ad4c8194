#pragma once

#include <cstddef>
#include <cstring>

#include "app/format.h"

// A text field holds its bytes up to a NUL, or all its bytes when a loaded
// record brought none.
template <size_t N>
size_t field_length(const char (&field)[N]) {
    return text_length(field, N);
}

// Compares two texts as unsigned bytes, the ending NUL included, so that a
// text sorts before any longer text it begins.  Returns <0, 0 or >0.
inline int compare_texts(const char* a, size_t a_len, const char* b, size_t b_len) {
    size_t common = a_len < b_len ? a_len : b_len;
    int c = common ? std::memcmp(a, b, common) : 0;
    if (c != 0) return c;
    return a_len < b_len ? -1 : (a_len > b_len ? 1 : 0);
}
