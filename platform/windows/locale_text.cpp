#include "platform/locale_text.h"
#include "platform/text/utf8.h"
#include "platform/windows/win32.h"

namespace {

struct stream_target {
    HANDLE h;
    bool console;
};

stream_target target_of(text_stream to) {
    HANDLE h = GetStdHandle(to == text_stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    return {h, is_console(h)};
}

// The bytes of the character of code page `cp` at the start of `p`.  A
// byte that starts no UTF-8 character counts as one: the conversion
// replaces it on its own, so a piece may end right after it.
size_t char_length(UINT cp, const char* p, size_t n) {
    unsigned char c = static_cast<unsigned char>(p[0]);
    size_t len = 1;
    if (cp == CP_UTF8) {
        len = utf8_length(c);
    } else if (IsDBCSLeadByteEx(cp, c)) {
        len = 2;
    }
    return len < n ? len : n;
}

// How many of the `n` bytes at `p`, at most `cap`, end on a whole character.
size_t whole_chars(UINT cp, const char* p, size_t n, size_t cap) {
    size_t end = 0;
    while (end < n) {
        size_t len = char_length(cp, p + end, n - end);
        if (end + len > cap) break;
        end += len;
    }
    return end;
}

// A console shows the characters whatever its code page; anything else
// gets them in the ANSI code page.
bool write_wide(const stream_target& t, const wchar_t* w, int n) {
    if (t.console) return write_console_wide(t.h, w, n > 0 ? static_cast<size_t>(n) : 0);
    char narrow[4096];
    int len = WideCharToMultiByte(CP_ACP, 0, w, n, narrow, sizeof narrow, nullptr, nullptr);
    return len >= 0 && write_content(t.h, narrow, static_cast<size_t>(len), true);
}

// Text of code page `cp`, in pieces of whole characters.
bool write_converted(const stream_target& t, UINT cp, const char* p, size_t n) {
    bool ok = true;
    while (n > 0) {
        wchar_t wide[1024];
        size_t take = whole_chars(cp, p, n, sizeof wide / sizeof wide[0]);
        int w = MultiByteToWideChar(cp, 0, p, static_cast<int>(take), wide,
                                    sizeof wide / sizeof wide[0]);
        ok = write_wide(t, wide, w) && ok;
        p += take;
        n -= take;
    }
    return ok;
}

}  // namespace

bool write_locale_text(text_stream to, const char* gbk_text, size_t n) {
    stream_target t = target_of(to);
    if (!t.console && GetACP() == gbk_code_page) return write_content(t.h, gbk_text, n, true);
    return write_converted(t, gbk_code_page, gbk_text, n);
}

bool write_locale_bytes(text_stream to, const char* bytes, size_t n) {
    stream_target t = target_of(to);
    if (!t.console) return write_content(t.h, bytes, n, true);
    return write_converted(t, GetACP(), bytes, n);
}
