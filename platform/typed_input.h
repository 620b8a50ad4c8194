#pragma once

#include <iconv.h>

#include <cstddef>

// The length a UTF-8 lead byte announces; 1 for a byte that starts no
// longer character.
size_t utf8_length(unsigned char lead);

// Converts the typed bytes in `raw` (`raw_len` of them) with `cd` into at
// most `cap` bytes at `buf` (room for one GBK character at least) and
// returns how many it wrote.  What is not
// converted yet, an incomplete last character or what did not fit, moves
// to the start of `raw`.  A character that cannot be converted becomes
// one '?': a byte that starts no character, or a lead byte with the
// continuation bytes that follow it.
size_t convert_typed(iconv_t cd, char* raw, size_t& raw_len, char* buf, size_t cap);

// Typed lines from a terminal whose charset is GBK, GB18030 or BIG5: a
// lead byte right before a line's end is what one Backspace over a
// two-byte character leaves, and is dropped.  `at_line_start` tells
// whether `bytes` begin a line; until the first line end otherwise, where
// characters start is unknown and nothing is dropped.  Returns the bytes
// kept, moved to the front.
size_t drop_half_characters(char* bytes, size_t n, bool at_line_start);
