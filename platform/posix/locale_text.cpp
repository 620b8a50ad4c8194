#include "platform/locale_text.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/write_fully.h"
#include "platform/text/terminal_charset.h"

#include <iconv.h>

namespace {

int descriptor(text_stream to) { return to == text_stream::out ? STDOUT_FILENO : STDERR_FILENO; }

// GBK to the charset the user's locale names; no_iconv where the program's
// own bytes are right (a GBK locale) or iconv does not know the charset.
iconv_t open_locale_converter() {
    char codeset[64];
    locale_codeset(codeset, sizeof codeset);
    const char* target = terminal_charset(codeset);
    return target ? iconv_open(target, "GBK") : no_iconv;
}

}  // namespace

bool write_locale_text(text_stream to, const char* gbk, size_t n) {
    iconv_t cd = open_locale_converter();
    if (cd == no_iconv) return write_locale_bytes(to, gbk, n);
    converted_output out(descriptor(to));
    put_gbk_text(out, cd, gbk, n, nullptr);
    out.flush();
    iconv_close(cd);
    return out.ok;
}

bool write_locale_bytes(text_stream to, const char* bytes, size_t n) {
    return write_fully(descriptor(to), bytes, n);
}
