/*
 * Fills a text's placeholders into a caller's buffer: format_text copies the literal runs and
 * hands each placeholder's argument to put_arg, which spells integers with to_chars, reals with
 * format_real and fields with put_field; every write goes through sink, which cuts output at the
 * capacity rather than overrun it.
 */
#include "app/format.h"

#include "platform/text/gbk_chars.h"

#include <charconv>
#include <cmath>
#include <cstring>

size_t format_real(double value, int decimals, char* out) {
    if (std::isnan(value)) {
        // Windows' library would print "-nan(ind)"; the user sees one spelling.
        const char* s = std::signbit(value) ? "-nan" : "nan";
        std::memcpy(out, s, std::strlen(s));
        return std::strlen(s);
    }
    std::to_chars_result r =
        std::to_chars(out, out + 400, value, std::chars_format::fixed, decimals);
    return static_cast<size_t>(r.ptr - out);
}

size_t text_length(const char* field, size_t width) {
    const void* nul = std::memchr(field, '\0', width);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : width;
}

namespace {

struct sink {
    char* out;
    size_t cap;
    size_t len;
    bool to_terminal;

    void put(const char* bytes, size_t n) {
        // Cuts whatever does not fit, so that once the buffer is full later puts add nothing and
        // len never exceeds cap.
        if (n > cap - len) n = cap - len;
        std::memcpy(out + len, bytes, n);
        len += n;
    }
};

void put_field(sink& s, const char* bytes, size_t n) {
    if (!s.to_terminal) {
        s.put(bytes, n);
        return;
    }
    // A byte that starts no showable character (length 0) becomes one '?', and the scan moves on
    // by that one byte.
    for (size_t i = 0, len; i < n; i += len ? len : 1) {
        len = shown_char_length(bytes + i, n - i);
        s.put(len ? bytes + i : "?", len ? len : 1);
    }
}

void put_arg(sink& s, const text_arg& a, int decimals) {
    char buf[400];
    switch (a.kind) {
        case text_arg::integer:
            s.put(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, a.i).ptr - buf));
            break;
        case text_arg::real:
            s.put(buf, format_real(a.d, decimals, buf));
            break;
        case text_arg::field:
            put_field(s, a.s, text_length(a.s, a.width));
            break;
    }
}

}  // namespace

// '%' is never the second byte of a GBK character, so scanning bytes for it
// is safe in Chinese text.
size_t format_text(char* out, size_t cap, const char* format, const text_arg* args, size_t count,
                   bool to_terminal) {
    sink s{out, cap, 0, to_terminal};
    size_t next = 0;
    for (const char* p = format; *p;) {
        const char* start = p;
        while (*p && *p != '%') ++p;
        s.put(start, static_cast<size_t>(p - start));
        if (!*p) break;
        // Any placeholder but "%.2f" spans two bytes and means six decimals; its letter is not
        // checked, since the argument's kind decides how it prints, and a placeholder past `count`
        // prints nothing.
        int decimals = 6;
        if (std::strncmp(p, "%.2f", 4) == 0) {
            decimals = 2;
            p += 4;
        } else {
            p += 2;
        }
        if (next < count) put_arg(s, args[next++], decimals);
    }
    return s.len;
}
