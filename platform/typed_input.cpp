#include "typed_input.h"

#include <cerrno>
#include <cstring>

namespace {

// The bytes of a typed character that cannot be converted: its lead byte
// and the continuation bytes that follow, up to the length the lead byte
// announces.  Any other byte (Enter typed right after a broken character)
// starts the next character and is kept.
size_t bad_character_length(const char* p, size_t left) {
    size_t want = utf8_length(static_cast<unsigned char>(*p));
    size_t n = 1;
    while (n < want && n < left && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) ++n;
    return n;
}

}  // namespace

size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

size_t convert_typed(iconv_t cd, char* raw, size_t& raw_len, char* buf, size_t cap) {
    char* in = raw;
    size_t in_left = raw_len;
    char* o = buf;
    size_t out_left = cap;
    while (in_left > 0 && out_left > 0) {
        size_t r = iconv(cd, &in, &in_left, &o, &out_left);
        if (r != static_cast<size_t>(-1) || errno == E2BIG || errno == EINVAL) break;
        if (out_left == 0) break;  // the '?' goes with the next read
        size_t skip = bad_character_length(in, in_left);
        *o++ = '?';
        --out_left;
        in += skip;
        in_left -= skip;
    }
    std::memmove(raw, in, in_left);
    raw_len = in_left;
    return static_cast<size_t>(o - buf);
}

size_t drop_half_characters(char* bytes, size_t n, bool at_line_start) {
    size_t kept = 0;
    bool known = at_line_start;  // where characters start
    for (size_t i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        bool lead = known && c >= 0x81 && c <= 0xFE;
        // No trail byte is a line end: a lead byte before one is alone.
        if (lead && i + 1 < n && bytes[i + 1] == '\n') {
            ++i;
            continue;
        }
        bytes[kept++] = bytes[i++];
        if (lead && i < n) bytes[kept++] = bytes[i++];
        if (c == '\n') known = true;
    }
    return kept;
}
