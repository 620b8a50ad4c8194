#include "terminal_charset.h"

#include <cstring>

namespace {

const char* const gbk_family[] = {"GBK", "GB2312", "GB18030", "CP936", "EUC-CN"};
const char* const big5_family[] = {"BIG5", "BIG5-HKSCS", "BIG5HKSCS", "CP950"};

}  // namespace

const char* terminal_charset(const char* codeset) {
    if (std::strcmp(codeset, "ANSI_X3.4-1968") == 0) return "UTF-8";
    for (const char* name : gbk_family) {
        if (std::strcmp(codeset, name) == 0) return nullptr;
    }
    return codeset;
}

bool is_utf8_charset(const char* charset) {
    return std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "utf8") == 0;
}

bool is_double_byte_charset(const char* codeset) {
    if (terminal_charset(codeset) == nullptr) return true;
    for (const char* name : big5_family) {
        if (std::strcmp(codeset, name) == 0) return true;
    }
    return false;
}

const char* typed_text_charset(const char* codeset) {
    if (std::strcmp(codeset, "GB18030") == 0) return codeset;
    return terminal_charset(codeset);
}

typed_charset typing_charset(const char* codeset) {
    if (std::strcmp(codeset, "GB18030") == 0) return typed_charset::gb18030;
    const char* converted = terminal_charset(codeset);
    if (converted == nullptr) return typed_charset::gbk;
    if (is_utf8_charset(converted)) return typed_charset::utf8;
    for (const char* name : big5_family) {
        if (std::strcmp(codeset, name) == 0) return typed_charset::big5;
    }
    return typed_charset::single_byte;
}
