#pragma once

#include <cstddef>

// UTF-8 as terminals send and show it.

// The length a UTF-8 lead byte announces; 1 for a byte that starts no
// longer character (a continuation byte, C0, C1, F5 to FF).
inline size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

// The code point of the UTF-8 character at the start of the `n` bytes at
// `p` (n > 0); the first byte itself when it starts no whole character.
inline char32_t decode_utf8(const unsigned char* p, size_t n) {
    size_t len = utf8_length(p[0]);
    if (len == 1 || len > n) return p[0];
    char32_t cp = p[0] & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[k] & 0x3F);
    return cp;
}
