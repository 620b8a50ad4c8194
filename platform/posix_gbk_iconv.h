#pragma once

#include <iconv.h>

#include <cstddef>

// Converts the one GBK character of `n` bytes at `c` with `cd` (from GBK
// to some charset) into `out`.  Returns the bytes made, or 0 where the
// charset lacks the character or the bytes are no GBK character.
inline size_t convert_gbk_char(iconv_t cd, const char* c, size_t n, char* out, size_t cap) {
    char in_bytes[2] = {c[0], n > 1 ? c[1] : '\0'};
    char* in = in_bytes;
    size_t in_left = n;
    char* o = out;
    size_t out_left = cap;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &in_left, &o, &out_left) == static_cast<size_t>(-1)) return 0;
    return static_cast<size_t>(o - out);
}
