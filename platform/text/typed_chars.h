#pragma once

#include <cstddef>

// The characters a terminal sends and draws, in the charsets whose lines
// the program edits itself: where one ends, and how many columns it takes.

enum class typed_charset { utf8, gbk, gb18030, big5, single_byte };

// The length of the character that starts the `n` bytes at `p` (n > 0):
// 0 while these bytes may still be the start of a longer one, so that the
// next byte decides; 1 for a byte that starts no character of the charset.
size_t typed_char_length(typed_charset charset, const unsigned char* p, size_t n);

// The columns the character of `n` bytes at `p` is echoed with (a tab
// aside, which reaches the next tab stop): 2 for a control key shown as
// "^X"; for UTF-8 by the character (two for a wide one, also for any other
// non-ASCII one where the terminal draws ambiguous characters wide); two
// for a character of two or four bytes in the double-byte charsets, which
// their terminals draw as the GBK console does.
int typed_char_columns(typed_charset charset, const unsigned char* p, size_t n,
                       bool ambiguous_wide);

// A control key: C0 or DEL.
inline bool is_control_key(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Echoed as '?': a byte that is no character of a multibyte charset, and a
// C1 control (U+0080 to U+009F in UTF-8, 0x80 to 0x9F in a single-byte
// charset), which a terminal would act on rather than show.
bool shown_as_question_mark(typed_charset charset, const unsigned char* p, size_t n);
