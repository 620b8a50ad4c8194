#pragma once

#include <cstddef>

// Where one GBK character ends.  A lead byte and a valid trail byte are one
// character of two bytes; any other byte, a lead byte without a valid trail
// included, is a character of its own.

inline bool is_gbk_lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool is_gbk_trail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// The length of the character at the start of the `n` bytes at `p` (n > 0):
// 1 or 2, or 0 when a lead byte is the last of them and its trail may follow.
inline size_t gbk_char_length(const char* p, size_t n) {
    if (!is_gbk_lead(static_cast<unsigned char>(p[0]))) return 1;
    if (n < 2) return 0;
    return is_gbk_trail(static_cast<unsigned char>(p[1])) ? 2 : 1;
}
