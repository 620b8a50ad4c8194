#include "platform/text/terminal_charset.h"

#include <cstring>

namespace {

const char* const gbk_family[] = {"GBK", "GB2312", "GB18030", "CP936", "EUC-CN"};
const char* const big5_family[] = {"BIG5", "BIG5-HKSCS", "BIG5HKSCS", "CP950"};

// The charsets whose characters are the program's GBK ones, byte for
// byte.  GB2312 lacks most of them, and GB18030 has none of the single
// byte 0x80: a terminal of either would take such bytes for controls.
const char* const gbk_itself[] = {"GBK", "CP936"};

template <size_t N>
bool one_of(const char* codeset, const char* const (&names)[N]) {
    for (const char* name : names) {
        if (std::strcmp(codeset, name) == 0) return true;
    }
    return false;
}

bool in_gbk_family(const char* codeset) { return one_of(codeset, gbk_family); }

}  // namespace

const char* terminal_charset(const char* codeset) {
    if (std::strcmp(codeset, "ANSI_X3.4-1968") == 0) return "UTF-8";
    return one_of(codeset, gbk_itself) ? nullptr : codeset;
}

bool is_utf8_charset(const char* charset) {
    return std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "utf8") == 0;
}

bool is_double_byte_charset(const char* codeset) {
    return in_gbk_family(codeset) || one_of(codeset, big5_family);
}

const char* typed_text_charset(const char* codeset) {
    if (std::strcmp(codeset, "GB18030") == 0) return codeset;
    return in_gbk_family(codeset) ? nullptr : terminal_charset(codeset);
}

typed_charset typing_charset(const char* codeset) {
    if (std::strcmp(codeset, "GB18030") == 0) return typed_charset::gb18030;
    if (in_gbk_family(codeset)) return typed_charset::gbk;
    const char* converted = terminal_charset(codeset);
    if (is_utf8_charset(converted)) return typed_charset::utf8;
    for (const char* name : big5_family) {
        if (std::strcmp(codeset, name) == 0) return typed_charset::big5;
    }
    return typed_charset::single_byte;
}
