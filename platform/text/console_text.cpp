/*
 * Converts one character at a time between GBK and UTF-16 through the converters the caller
 * passes, putting '?' where a character cannot be converted. narrow_typed_unit keeps a high
 * surrogate in `held` between calls; a full surrogate pair comes out as one '?'.
 */
#include "platform/text/console_text.h"
#include "platform/text/columns.h"

namespace {

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

size_t widen_gbk_char(const char* c, size_t n, bool pad, gbk_to_utf16 convert, char16_t* out) {
    size_t w = convert(c, n, out);
    bool c1_control = w == 1 && out[0] >= 0x80 && out[0] <= 0x9F;  // the console would act on it
    if (w == 0 || w > 2 || c1_control) {
        out[0] = u'?';
        return 1;
    }
    // With padding on, a two-byte GBK box piece that converts to the single unit U+250C gets
    // U+2500 after it, two units in all.
    char32_t filler = pad && n == 2 && w == 1 ? second_column_filler(out[0]) : 0;
    if (filler != 0) out[w++] = static_cast<char16_t>(filler);
    return w;
}

size_t narrow_typed_unit(typed_units& held, char16_t unit, utf16_to_gbk convert, char* out) {
    size_t n = 0;
    if (held.high_surrogate != 0) {
        held.high_surrogate = 0;
        out[n++] = '?';
        if (is_low_surrogate(unit)) return n;
    }
    if (is_high_surrogate(unit)) {
        held.high_surrogate = unit;
        return n;
    }
    // A low surrogate with no high one before it becomes '?'.
    size_t got = is_low_surrogate(unit) ? 0 : convert(unit, out + n);
    if (got == 0 || got > 2) {
        out[n] = '?';
        got = 1;
    }
    return n + got;
}
