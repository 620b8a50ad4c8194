// The bytes a typed line is drawn with, for the edits whose cost or rows
// matter: typing at the end writes the character alone, an edit in the
// middle draws from the change on, and the rows a line wraps over are
// walked with relative moves.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gbk.h"
#include "platform/text/line_drawing.h"

namespace {

// One edit of a typed line: the text and cursor before and after it, and the exact bytes expected.
// Cursors are byte offsets, so "a张" with the cursor after 张 is 4 in UTF-8. A width of 0 means no
// width is known.
struct draw_case {
    const char* label;
    std::string before;
    size_t before_cursor;
    std::string after;
    size_t after_cursor;
    std::string bytes;
    int width = 80;
    int start_column = 2;
    typed_charset charset = typed_charset::utf8;
};

// Runs draw_change from the before line to the after line under the case's layout, and returns
// only the bytes it wrote.
std::string drawn(const draw_case& c) {
    line_layout layout;
    layout.start_column = c.start_column;
    layout.width = c.width;
    layout.charset = c.charset;
    auto out = std::make_unique<screen_bytes>();
    draw_change(layout, shown_line{c.before.data(), c.before.size(), c.before_cursor},
                shown_line{c.after.data(), c.after.size(), c.after_cursor}, *out);
    return std::string(out->bytes, out->len);
}

// With width 6 and the prompt ending at column 2, "abcd" fills columns 2 to 5, so typing d ends
// the row and "\n" follows. In the width-5 case 张 takes columns 2 and 3, and 三 no longer fits in
// column 4, so a blank goes first. The expected bytes move the cursor back one column with "\b"
// and by more with ESC[nD.
TEST(LineDrawing, DrawOnlyFromTheChangeOnAndPutTheCursorWhereTheNextCharacterGoes) {
    const std::string zhang = "张", san = "三";
    const draw_case cases[] = {
        {"typed at the end: the character alone", "ab", 2, "abc", 3, "c"},
        {"a wide one at the end", "a", 1, "a张", 4, "张"},
        {"GBK at the end", gbk("海"), 2, gbk("海淀"), 4, gbk("淀"), 80, 2, typed_charset::gbk},
        {"at the end of a full row: on to the next", "abc", 3, "abcd", 4, "d\n", 6},
        {"a wide one past the row's end leaves a blank", zhang, 3, zhang + san, 6, " " + san, 5},
        {"in the middle: the rest again, the cursor back", "ac", 1, "abc", 2, "\x1b[Jbc\b"},
        {"in the middle, three back", "abcd", 1, "aXbcd", 2, "\x1b[JXbcd\x1b[3D"},
        {"Backspace at the end", "abc", 3, "ab", 2, "\b\x1b[J"},
        {"a wide one erased at the end", "a张", 4, "a", 1, "\x1b[2D\x1b[J"},
        {"Delete across a wrap", "abcdef", 0, "bcdef", 0, "\x1b[Jbcdef\x1b[A\x1b[C", 6},
        {"Backspace on the second row", "abcdef", 6, "abcde", 5, "\b\x1b[J", 6},
        {"Backspace at the second row's start", "abcde", 4, "abce", 3,
         "\x1b[A\x1b[5C\x1b[Je\n\x1b[A\x1b[5C", 6},
        {"Backspace at the end of a full row", "abcde", 5, "abcd", 4, "\r\x1b[J", 6},
        {"only the cursor: Left", "abc", 3, "abc", 2, "\b"},
        {"only the cursor: Home over a wrap", "abcdefg", 7, "abcdefg", 0, "\x1b[A\b", 6},
        {"only the cursor: End over a wrap", "abcdefg", 0, "abcdefg", 7, "\x1b[B\x1b[C", 6},
        {"nothing changed", "abc", 1, "abc", 1, ""},
        {"a tab from the prompt's column is blanks", "", 0, "\t", 1, "      "},
        {"a tab from column 5", "", 0, "\t", 1, "   ", 80, 5},
        {"a tab past the row's end stops there", "", 0, "\tx", 2, "  x", 10, 8},
        {"a control key and a byte that is no character", "", 0, "\x01\xff", 2, "^A?"},
        {"no width known: no rows", std::string(100, 'a'), 100, std::string(101, 'a'), 101, "a", 0},
    };
    for (const draw_case& c : cases) EXPECT_EQ(drawn(c), c.bytes) << c.label;
}

// "abcd" fills columns 2 to 5 and "efghij" fills the whole second row. After the "\n", cursor 1 is
// two rows up at column 3.
TEST(LineDrawing, DrawTheWholeLineAndTheEndsOfIt) {
    line_layout layout;
    layout.start_column = 2;
    layout.width = 6;
    auto out = std::make_unique<screen_bytes>();
    const std::string text = "abcdefghij";  // two full rows
    shown_line line{text.data(), text.size(), 1};
    draw_whole(layout, line, *out);
    EXPECT_EQ(std::string(out->bytes, out->len), "abcdefghij\n\x1b[2A\x1b[3C");
    // Resetting len lets each check see only the bytes of the next call.
    out->len = 0;
    draw_line_end(layout, line, *out);  // already at the row below
    // From column 3 of the first row, the cursor goes two rows down, below both full rows, and
    // back to column 0.
    EXPECT_EQ(std::string(out->bytes, out->len), "\x1b[2B\r");
    out->len = 0;
    // With five bytes, 'e' alone is on the second row, so the end is column 1 there: one row down
    // and two columns left, then "\n".
    line.len = 5;
    draw_line_end(layout, line, *out);
    EXPECT_EQ(std::string(out->bytes, out->len), "\x1b[B\x1b[2D\n");
    out->len = 0;
    // Cursor 5 is on the second row, so reaching the prompt takes one row up and a carriage
    // return.
    line.cursor = 5;
    draw_to_prompt(layout, line, *out);
    EXPECT_EQ(std::string(out->bytes, out->len), "\x1b[A\r");
}

}  // namespace
