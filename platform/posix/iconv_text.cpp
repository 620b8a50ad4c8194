#include "platform/posix/iconv_text.h"
#include "platform/text/gbk_chars.h"
#include "platform/text/utf8.h"
#include "platform/posix/write_fully.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

void locale_codeset(char* out, size_t cap) {
    const char* found = std::setlocale(LC_CTYPE, "");
    std::snprintf(out, cap, "%s", found ? nl_langinfo(CODESET) : "UTF-8");
    std::setlocale(LC_CTYPE, "C");
}

void converted_output::flush() {
    ok = write_fully_with(via, fd, buf, len) && ok;
    len = 0;
}

void converted_output::put(const char* p, size_t n) {
    if (len + n > sizeof buf) flush();
    std::memcpy(buf + len, p, n);
    len += n;
}

namespace {

// U+0080 to U+009F in UTF-8: a terminal would act on it rather than show it.
bool is_utf8_c1_control(const char* p, size_t n) {
    return n == 2 && static_cast<unsigned char>(p[0]) == 0xC2 &&
           static_cast<unsigned char>(p[1]) < 0xA0;
}

// The one GBK character of `n` bytes at `c`; 0 where it cannot be converted.
size_t convert_gbk_char(iconv_t cd, const char* c, size_t n, char* out, size_t cap) {
    char in_bytes[2] = {c[0], n > 1 ? c[1] : '\0'};
    char* in = in_bytes;
    size_t in_left = n;
    char* o = out;
    size_t out_left = cap;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &in_left, &o, &out_left) == static_cast<size_t>(-1)) return 0;
    return static_cast<size_t>(o - out);
}

}  // namespace

void put_gbk_text(converted_output& out, iconv_t cd, const char* bytes, size_t n,
                  after_character after) {
    for (size_t i = 0, len; i < n; i += len) {
        len = gbk_char_length(bytes + i, n - i);
        if (len == 0) len = 1;
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            out.put(bytes + i, 1);
            continue;
        }
        char converted[16];
        size_t made = convert_gbk_char(cd, bytes + i, len, converted, sizeof converted);
        if (made == 0 || is_utf8_c1_control(converted, made)) {
            out.put("?", 1);
            continue;
        }
        out.put(converted, made);
        if (after && len == 2) after(out, converted, made);
    }
}

namespace {

// The bytes of a typed character that cannot be converted: in UTF-8 its
// lead byte and the continuation bytes that follow, up to the length the
// lead byte announces; any other byte (Enter typed right after a broken
// character) starts the next character and is kept.  In another charset,
// the character as the charset tells it.
size_t bad_character_length(const char* p, size_t left, typed_charset charset) {
    if (charset != typed_charset::utf8) {
        size_t n = typed_char_length(charset, reinterpret_cast<const unsigned char*>(p), left);
        return n == 0 ? 1 : n;
    }
    size_t want = utf8_length(static_cast<unsigned char>(*p));
    size_t n = 1;
    while (n < want && n < left && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) ++n;
    return n;
}

}  // namespace

size_t convert_typed(iconv_t cd, char* raw, size_t& raw_len, char* buf, size_t cap,
                     typed_charset charset) {
    char* in = raw;
    size_t in_left = raw_len;
    char* o = buf;
    size_t out_left = cap;
    while (in_left > 0 && out_left > 0) {
        size_t r = iconv(cd, &in, &in_left, &o, &out_left);
        if (r != static_cast<size_t>(-1) || errno == E2BIG || errno == EINVAL) break;
        if (out_left == 0) break;  // the '?' goes with the next read
        size_t skip = bad_character_length(in, in_left, charset);
        *o++ = '?';
        --out_left;
        in += skip;
        in_left -= skip;
    }
    std::memmove(raw, in, in_left);
    raw_len = in_left;
    return static_cast<size_t>(o - buf);
}
