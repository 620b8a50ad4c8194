#pragma once

#include <cstddef>

// Typed lines from a terminal whose charset is GBK, GB18030 or BIG5: a
// lead byte right before a line's end is what one Backspace over a
// two-byte character leaves, and is dropped.  `at_line_start` tells
// whether `bytes` begin a line; until the first line end otherwise, where
// characters start is unknown and nothing is dropped.  Returns the bytes
// kept, moved to the front.
size_t drop_half_characters(char* bytes, size_t n, bool at_line_start);
