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

// Outside data (a field loaded from a file, a file name, a reason) on its
// way to a terminal: the length of the whole character at the start of the
// `n` bytes at `p` (n > 0): 1 for printable ASCII and for 0x80 (the euro
// sign of GBK as the C library has it), 2 for a lead byte with its trail;
// 0 where the byte begins or continues no whole character (C0, DEL, 0xFF,
// a lead byte without its trail) and is shown as '?'.  ESC starts a
// terminal's sequence and a lone 0x9B is its 8-bit CSI: no whole
// character holds either.  The terminal's converter then shows a whole
// character its charset lacks as one '?'.
inline size_t shown_char_length(const char* p, size_t n) {
    unsigned char c = static_cast<unsigned char>(p[0]);
    if ((c >= 0x20 && c < 0x7F) || c == 0x80) return 1;
    if (!is_gbk_lead(c) || n < 2) return 0;
    return is_gbk_trail(static_cast<unsigned char>(p[1])) ? 2 : 0;
}
