#pragma once

// Writing the command line's answers in the charset of the user's locale.

#include <cstddef>

// Texts that a person reads wherever they are sent (the usage, a wrong
// argument), often through a pager: written in the charset of the user's
// locale whether or not the stream is a terminal.  On POSIX that is the
// charset the locale names, the plain C locale's ASCII read as UTF-8 as at
// the terminal; on Windows a console gets the characters themselves and
// anything else the ANSI code page, with CR LF line ends.

enum class text_stream { out, err };

// Writes the program's GBK text converted to the locale's charset; a
// character the charset lacks shows as '?'.  False when the stream refuses
// the bytes.
bool write_locale_text(text_stream to, const char* gbk, size_t n);

// Writes bytes that are already in the locale's charset, such as an
// argument as the user typed it.
bool write_locale_bytes(text_stream to, const char* bytes, size_t n);
