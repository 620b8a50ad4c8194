#pragma once

// GBK text converted with iconv for a terminal or for the user's locale:
// the two writers of the program's texts in another charset share it.

#include <iconv.h>

#include <cstddef>

#include "platform/text/typed_chars.h"
#include "platform/posix/write_fully.h"

// What iconv_open returns when it has no converter, and what stands for
// "no conversion" where a converter is kept.
inline const iconv_t no_iconv = reinterpret_cast<iconv_t>(-1);

// The codeset the user's locale names ("UTF-8" where none is set); the
// program itself goes on in the C locale.
void locale_codeset(char* out, size_t cap);

// Converted text on its way to `fd`, written in large pieces with `via`.
struct converted_output {
    int fd;
    write_function via;
    char buf[4096];
    size_t len = 0;
    bool ok = true;  // no write has been refused

    explicit converted_output(int to, write_function with = ::write) : fd(to), via(with) {}
    void flush();
    void put(const char* p, size_t n);
};

// Called after each character converted from two GBK bytes, with what it
// became, so that a terminal can add what it needs after it.
using after_character = void (*)(converted_output& out, const char* converted, size_t len);

// Puts GBK text into `out` converted with `cd`, a character at a time;
// ASCII passes as it is, and a character the charset lacks, one that
// became a C1 control, or bytes that are no GBK character show as one '?'.  `after` may be null.
void put_gbk_text(converted_output& out, iconv_t cd, const char* bytes, size_t n,
                  after_character after);

// Converts the typed bytes in `raw` (`raw_len` of them) with `cd`, from
// `charset`, into at most `cap` bytes at `buf` (room for one GBK character
// at least) and returns how many it wrote.  What is not converted yet, an
// incomplete last character or what did not fit, moves to the start of
// `raw`.  A character that cannot be converted becomes one '?': a byte
// that starts no character, a whole character GBK lacks, or in UTF-8 a
// lead byte with the continuation bytes that follow it.
size_t convert_typed(iconv_t cd, char* raw, size_t& raw_len, char* buf, size_t cap,
                     typed_charset charset = typed_charset::utf8);
