#pragma once

#include <cstdint>

// On a GBK console every two-byte character takes two columns, and the
// menu's frame is drawn on that count.  A UTF-8 terminal shows some of
// those characters (box drawing, squares, arrows, section signs, Greek and
// Cyrillic letters) in one column.  Returns the character that fills the
// second column after such a character, so the frame still closes: the
// line a box-drawing piece reaches out to the right with, a space for the
// rest.  Returns 0 for a character that takes two columns already.
char32_t second_column_filler(char32_t code_point);
