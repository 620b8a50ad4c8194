/*
 * Keeps typed lines in a fixed ring of 64 slots and searches back through them. `remember_line`
 * advances `newest` modulo the ring's size, overwriting the oldest once every slot is used;
 * `line_back` turns a distance from the newest into a slot; and the two searches go from a given
 * distance towards older lines, returning the first distance that matches.
 */
#include "platform/text/line_history.h"

#include <cstring>

namespace {

size_t char_length(typed_charset charset, const char* p, size_t n) {
    size_t len = typed_char_length(charset, reinterpret_cast<const unsigned char*>(p), n);
    // Cut-off bytes step one at a time, so the loop always advances.
    return len == 0 ? 1 : len;  // a character's first bytes, cut off
}

// Where `piece` starts in the line at a character's start; false for
// nowhere.  A byte match across two characters (GBK's trail and lead
// bytes look like another character) is no match.
bool find_piece(typed_charset charset, const char* line, size_t len, const char* piece, size_t n,
                size_t& offset) {
    // Stepping by whole characters makes a match count only where a character starts.
    for (size_t at = 0; at + n <= len; at += char_length(charset, line + at, len - at)) {
        if (std::memcmp(line + at, piece, n) == 0) {
            offset = at;
            return true;
        }
    }
    return false;
}

}  // namespace

void remember_line(line_history& h, const char* text, size_t n) {
    // Checked before the newest is compared, so an empty or overlong line never moves the ring.
    if (n == 0 || n > history_line_bytes) return;
    if (h.count > 0) {
        size_t newest_len;
        const char* newest = line_back(h, 1, newest_len);
        if (newest_len == n && std::memcmp(newest, text, n) == 0) return;
    }
    // `newest` starts at -1, so the first line goes into slot 0.
    h.newest = (h.newest + 1) % history_lines;
    std::memcpy(h.text[h.newest], text, n);
    h.len[h.newest] = n;
    if (h.count < history_lines) ++h.count;
}

const char* line_back(const line_history& h, int back, size_t& n) {
    // The second modulo keeps the slot non-negative: with `newest` 2 and `back` 5, (2 - 4) % 64 is
    // -2, which becomes 62.
    int slot = ((h.newest - (back - 1)) % history_lines + history_lines) % history_lines;
    n = h.len[slot];
    return h.text[slot];
}

int line_holding(const line_history& h, int back, typed_charset charset, const char* piece,
                 size_t n, size_t& offset) {
    // A `back` outside 1 to `count` gives 0 at once.
    for (; back >= 1 && back <= h.count; ++back) {
        size_t len;
        const char* line = line_back(h, back, len);
        if (find_piece(charset, line, len, piece, n, offset)) return back;
    }
    return 0;
}

int line_beginning(const line_history& h, int back, const char* start, size_t n) {
    for (; back >= 1 && back <= h.count; ++back) {
        size_t len;
        const char* line = line_back(h, back, len);
        if (len >= n && std::memcmp(line, start, n) == 0) return back;
    }
    return 0;
}
