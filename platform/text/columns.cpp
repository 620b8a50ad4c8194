/*
 * Measures text on a terminal: the filler that brings a one-column GBK character back to two
 * columns on a UTF-8 terminal, the columns a code point takes, and where GBK text leaves the
 * cursor under the GBK console's layout. advance_position carries a caller's screen_position
 * across outputs, rows_taken starts a fresh one, and keep_last_line carries the last line with
 * text across successive outputs.
 */
#include "platform/text/columns.h"

#include "platform/text/gbk_chars.h"
#include "platform/text/width_table.h"

#include <cstring>

namespace {

bool is_wide(char32_t cp) { return unicode_columns(cp) == 2; }

}  // namespace

char32_t second_column_filler(char32_t cp) {
    // Returning 0 tells the callers to add no filler.
    if (is_wide(cp)) return 0;
    // The box pieces of GBK are U+2500 to U+254B.
    switch (cp) {
        // These pieces reach right with a light line, so the filler carries that line into the
        // next column and the frame stays joined.
        case 0x2500:
        case 0x2504:
        case 0x2508:
        case 0x250C:
        case 0x250E:
        case 0x2514:
        case 0x2516:
        case 0x251C:
        case 0x251E:
        case 0x251F:
        case 0x2520:
        case 0x252C:
        case 0x252D:
        case 0x2530:
        case 0x2531:
        case 0x2534:
        case 0x2535:
        case 0x2538:
        case 0x2539:
        case 0x253C:
        case 0x253D:
        case 0x2540:
        case 0x2541:
        case 0x2542:
        case 0x2543:
        case 0x2545:
        case 0x2549:
            return 0x2500;  // ─ after a piece with a light right arm
        case 0x2501:
        case 0x2505:
        case 0x2509:
        case 0x250D:
        case 0x250F:
        case 0x2515:
        case 0x2517:
        case 0x251D:
        case 0x2521:
        case 0x2522:
        case 0x2523:
        case 0x252E:
        case 0x252F:
        case 0x2532:
        case 0x2533:
        case 0x2536:
        case 0x2537:
        case 0x253A:
        case 0x253B:
        case 0x253E:
        case 0x253F:
        case 0x2544:
        case 0x2546:
        case 0x2547:
        case 0x2548:
        case 0x254A:
        case 0x254B:
            return 0x2501;  // ━ after a heavy one
        default:
            // Any other one-column character is padded with a space.
            return ' ';
    }
}

int character_columns(char32_t cp, bool ambiguous_wide) {
    int columns = unicode_columns(cp);
    if (columns != 1) return columns;
    // ASCII stays one column even on an ambiguous-wide terminal; zero and two columns from the
    // table pass through unchanged.
    return ambiguous_wide && cp >= 0x80 ? 2 : 1;
}

void advance_position(screen_position& at, const char* gbk, size_t n, int width) {
    for (size_t i = 0, len; i < n; i += len) {
        len = gbk_char_length(gbk + i, n - i);
        // A byte gbk_char_length rejects is taken as one byte, so the loop always moves on.
        if (len == 0) len = 1;
        unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (c == '\n') {
            ++at.rows;
            at.column = 0;
        } else if (c == '\r') {
            at.column = 0;
        } else if (c == '\t') {
            // Column 13 gives stop 16; on a 16-column screen stop reaches the width, so the cursor
            // stays at column 15 instead of wrapping.
            int stop = (at.column / 8 + 1) * 8;
            at.column =
                width > 0 && stop >= width ? (at.column > width - 1 ? at.column : width - 1) : stop;
        } else if (c >= 0x20 && c != 0x7F) {
            // The byte count is the column count, two for a two-byte character; other control
            // bytes move nothing.
            int columns = static_cast<int>(len);
            // At column 79 of 80, a two-byte character needs 81 columns, so it starts the next row
            // and leaves the column at 2.
            if (width > 0 && at.column + columns > width) {
                ++at.rows;
                at.column = 0;
            }
            at.column += columns;
        }
    }
}

long rows_taken(const char* gbk, size_t n, int width) {
    screen_position end;
    advance_position(end, gbk, n, width);
    return end.rows;
}

namespace {

// Where the last line with text starts among the `n` bytes: after the
// last line break before its text; 0 when there is none.
size_t last_line_start(const char* gbk, size_t n) {
    size_t text_end = n;
    while (text_end > 0 && gbk[text_end - 1] == '\n') --text_end;
    size_t start = text_end;
    while (start > 0 && gbk[start - 1] != '\n' && gbk[start - 1] != '\r') --start;
    return start;
}

}  // namespace

void keep_last_line(char* kept, size_t& len, size_t cap, const char* gbk, size_t n) {
    size_t start = last_line_start(gbk, n);
    // A line start past 0 means the new bytes begin a line of their own, so the kept text is
    // dropped.
    if (start > 0) len = 0;
    size_t take = n - start;
    if (take > cap - len) take = cap - len;
    std::memcpy(kept + len, gbk + start, take);
    len += take;
    // Trimmed again because appended bytes can start a line: kept "A\n" plus "B" becomes "A\nB",
    // and this leaves "B".
    size_t from = last_line_start(kept, len);
    std::memmove(kept, kept + from, len - from);
    len -= from;
}
