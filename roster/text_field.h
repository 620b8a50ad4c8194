#pragma once

#include <cstddef>
#include <cstring>

// A text field holds its bytes up to a NUL, or all its bytes when a loaded
// record brought none.
template <size_t N>
size_t field_length(const char (&field)[N]) {
    const void* nul = std::memchr(field, '\0', N);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : N;
}

// Compares two texts as unsigned bytes, the ending NUL included, so that a
// text sorts before any longer text it begins.  Returns <0, 0 or >0.
inline int compare_texts(const char* a, size_t a_len, const char* b, size_t b_len) {
    size_t common = a_len < b_len ? a_len : b_len;
    int c = common ? std::memcmp(a, b, common) : 0;
    if (c != 0) return c;
    return a_len < b_len ? -1 : (a_len > b_len ? 1 : 0);
}
