/*
 * Tells where a typed character ends in each charset the line editor handles, and how many columns
 * its echo takes. `typed_char_length` hands the bytes to a scanner for the charset; each returns 0
 * while more bytes are needed, 1 for a byte that starts no character, or the whole length, so
 * callers feed it a growing prefix. `typed_char_columns` checks `shown_as_question_mark` first,
 * and for UTF-8 decodes the character to look up its width.
 */
#include "platform/text/typed_chars.h"

#include "platform/text/columns.h"
#include "platform/text/gbk_chars.h"
#include "platform/text/utf8.h"

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
bool is_digit_byte(unsigned char c) { return c >= 0x30 && c <= 0x39; }
bool is_big5_trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE); }

// A missing continuation byte among those present makes the lead a lone byte; all present but too
// few gives 0. E.g. E4 B8 with n=2 wants 3 and returns 0, while E4 41 returns 1.
size_t utf8_char_length(const unsigned char* p, size_t n) {
    size_t want = utf8_length(p[0]);
    for (size_t k = 1; k < want && k < n; ++k) {
        if (!is_continuation(p[k])) return 1;
    }
    return n < want ? 0 : want;
}

// Two bytes as in GBK, or four: a lead, a digit, a lead, a digit.
size_t gb18030_char_length(const unsigned char* p, size_t n) {
    if (!is_gbk_lead(p[0])) return 1;
    if (n < 2) return 0;
    // A trail byte after the lead ends a two-byte character; a digit begins the four-byte form.
    if (!is_digit_byte(p[1])) return is_gbk_trail(p[1]) ? 2 : 1;
    if (n < 3) return 0;
    if (!is_gbk_lead(p[2])) return 1;
    if (n < 4) return 0;
    return is_digit_byte(p[3]) ? 4 : 1;
}

size_t double_byte_length(const unsigned char* p, size_t n, bool (*is_trail)(unsigned char)) {
    if (!is_gbk_lead(p[0])) return 1;
    if (n < 2) return 0;
    return is_trail(p[1]) ? 2 : 1;
}

}  // namespace

size_t typed_char_length(typed_charset charset, const unsigned char* p, size_t n) {
    switch (charset) {
        case typed_charset::utf8:
            return utf8_char_length(p, n);
        case typed_charset::gbk:
            return double_byte_length(p, n, is_gbk_trail);
        case typed_charset::gb18030:
            return gb18030_char_length(p, n);
        case typed_charset::big5:
            return double_byte_length(p, n, is_big5_trail);
        case typed_charset::single_byte:
            break;
    }
    return 1;
}

bool shown_as_question_mark(typed_charset charset, const unsigned char* p, size_t n) {
    if (p[0] < 0x80) return false;
    if (charset == typed_charset::single_byte) return p[0] <= 0x9F;
    // A lone high byte in a multibyte charset is one that started no character.
    if (n == 1) return true;
    return charset == typed_charset::utf8 && decode_utf8(p, n) <= 0x9F;
}

int typed_char_columns(typed_charset charset, const unsigned char* p, size_t n,
                       bool ambiguous_wide) {
    // A control key echoes as "^X" in two columns; any other single byte takes one.
    if (n == 1) return is_control_key(p[0]) ? 2 : 1;
    if (shown_as_question_mark(charset, p, n)) return 1;
    if (charset != typed_charset::utf8) return 2;
    return character_columns(decode_utf8(p, n), ambiguous_wide);
}
