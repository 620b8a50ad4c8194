#include "platform/text/half_characters.h"

#include "platform/text/gbk_chars.h"

size_t drop_half_characters(char* bytes, size_t n, bool at_line_start) {
    size_t kept = 0;
    bool known = at_line_start;  // where characters start
    for (size_t i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        bool lead = known && is_gbk_lead(c);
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
