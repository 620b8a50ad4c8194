#pragma once

#include "platform/text/typed_chars.h"

// The charset a terminal's text is converted to, from the codeset its
// locale names: null for GBK itself, which gets the program's bytes as
// they are; "UTF-8" for the plain C locale's ASCII, since the locale then
// says nothing about the terminal and today's terminals are UTF-8.  GB2312
// and GB18030 get their own bytes, so that no byte reaches them that
// starts no character there.
const char* terminal_charset(const char* codeset);

bool is_utf8_charset(const char* charset);

// A charset whose characters take one byte or two (three and four in
// GB18030): GBK and its family, and BIG5.  The kernel's line editing
// knows nothing of them and erases one byte of a character.
bool is_double_byte_charset(const char* codeset);

// The charset typed text is converted from into GBK: as the output's, but
// GB18030 too, whose characters beyond GBK must not reach the data file.
// Null where typed text is GBK already.
const char* typed_text_charset(const char* codeset);

// How the characters of a line typed in the codeset are told apart.  A
// multibyte charset other than the ones named is edited a byte at a time.
typed_charset typing_charset(const char* codeset);
