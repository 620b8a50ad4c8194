#pragma once

#include <cstddef>

// The Windows console's text, UTF-16, against the program's GBK: plain
// functions, so that they build and are tested anywhere.  The conversion
// of one character is passed in (the console's code page functions on
// Windows).

// The UTF-16 of the GBK character `c` of `n` bytes into `out` (room 2);
// returns the units, 0 when `c` is no GBK character.
using gbk_to_utf16 = size_t (*)(const char* c, size_t n, char16_t* out);

// The GBK bytes of the UTF-16 unit `u` into `out` (room 2); returns their
// number, 0 when GBK lacks the character.
using utf16_to_gbk = size_t (*)(char16_t u, char* out);

// Writes the GBK character `c` of `n` bytes into `out` (room 3) as UTF-16
// and returns the units: '?' for bytes that are no GBK character or
// became a C1 control, and with
// `pad` the filler of the second column after a two-byte character that
// the console shows in one.
size_t widen_gbk_char(const char* c, size_t n, bool pad, gbk_to_utf16 convert, char16_t* out);

// What typed input holds over between two UTF-16 units: the high half of
// a surrogate pair.
struct typed_units {
    char16_t high_surrogate = 0;
};

// Writes the GBK of one typed UTF-16 unit into `out` (room 3) and returns
// the bytes.  A character GBK lacks, every surrogate pair among them and a
// lone half of one, becomes one '?', never a look-alike.
size_t narrow_typed_unit(typed_units& held, char16_t unit, utf16_to_gbk convert, char* out);
