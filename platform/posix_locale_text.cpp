#include "locale_text.h"
#include "gbk_chars.h"
#include "posix_gbk_iconv.h"
#include "posix_write.h"
#include "terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

const iconv_t no_iconv = reinterpret_cast<iconv_t>(-1);

int descriptor(text_stream to) { return to == text_stream::out ? STDOUT_FILENO : STDERR_FILENO; }

// GBK to the charset the user's locale names; no_iconv where the program's
// own bytes are right (a GBK locale) or iconv does not know the charset.
// The program itself goes on in the C locale.
iconv_t open_locale_converter() {
    const char* found = std::setlocale(LC_CTYPE, "");
    char codeset[64];
    std::snprintf(codeset, sizeof codeset, "%s", found ? nl_langinfo(CODESET) : "UTF-8");
    std::setlocale(LC_CTYPE, "C");
    const char* target = terminal_charset(codeset);
    return target ? iconv_open(target, "GBK") : no_iconv;
}

// Converted text on its way out, written in large pieces.
struct converted_output {
    int fd;
    char buf[4096];
    size_t len = 0;
    bool ok = true;

    void flush() {
        ok = write_fully(fd, buf, len) && ok;
        len = 0;
    }
    void put(const char* p, size_t n) {
        if (len + n > sizeof buf) flush();
        std::memcpy(buf + len, p, n);
        len += n;
    }
};

// One GBK character of `n` bytes; '?' where the charset lacks it or the
// bytes are no GBK character.
void put_converted(converted_output& out, iconv_t cd, const char* c, size_t n) {
    char converted[16];
    size_t len = convert_gbk_char(cd, c, n, converted, sizeof converted);
    out.put(len > 0 ? converted : "?", len > 0 ? len : 1);
}

}  // namespace

bool write_locale_text(text_stream to, const char* gbk, size_t n) {
    iconv_t cd = open_locale_converter();
    if (cd == no_iconv) return write_locale_bytes(to, gbk, n);
    converted_output out{descriptor(to), {}, 0, true};
    for (size_t i = 0, len; i < n; i += len) {
        len = gbk_char_length(gbk + i, n - i);
        if (len == 0) len = 1;
        if (static_cast<unsigned char>(gbk[i]) < 0x80) {
            out.put(gbk + i, 1);
        } else {
            put_converted(out, cd, gbk + i, len);
        }
    }
    out.flush();
    iconv_close(cd);
    return out.ok;
}

bool write_locale_bytes(text_stream to, const char* bytes, size_t n) {
    return write_fully(descriptor(to), bytes, n);
}
