// A typed line at a terminal, in-process: the keys a person presses, the
// line and the cursor they leave, and the screen drawn on the way, which
// must show what a fresh drawing of the line shows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gbk.h"
#include "platform/text/line_typing.h"
#include "screen_grid.h"

namespace {

const edit_keys keys{0x7F, 0x15, 0x04, 0x17};  // Erase, Kill, End of file, word erase

// The keys that come as sequences, as xterm sends them.
const std::string left = "\x1b[D", right = "\x1b[C", ctrl_left = "\x1b[1;5D",
                  ctrl_right = "\x1b[1;5C", home = "\x1b[H", end = "\x1b[F", del = "\x1b[3~",
                  ins = "\x1b[2~", esc = "\x1b",
                  alt_b =
                      "\x1b"
                      "b",
                  alt_f =
                      "\x1b"
                      "f",
                  alt_d =
                      "\x1b"
                      "d";

// A person at a terminal: the program's typed line and the screen it draws on.
struct at_terminal {
    std::unique_ptr<line_typing> typing = std::make_unique<line_typing>();
    std::unique_ptr<screen_bytes> out = std::make_unique<screen_bytes>();
    std::string prompt;
    int width;
    screen_grid screen;

    at_terminal(typed_charset charset, int width, const std::string& prompt)
        : prompt(prompt), width(width), screen(width, charset, prompt) {
        set_terminal(*typing, charset, false, width);
        begin_typing(*typing, static_cast<int>(prompt.size()));
    }

    // Each key: a sequence (it begins with ESC) as one key, anything else
    // byte by byte as typed.  The outcome of the last.
    line_outcome press(const std::vector<std::string>& pressed) {
        line_outcome outcome = line_outcome::more;
        for (const std::string& key : pressed) {
            if (!key.empty() && key[0] == '\x1b') {
                outcome = press_key(*typing, key_of_sequence(key.data(), key.size()), *out);
                flush();
                continue;
            }
            for (char c : key) {
                outcome = type_byte(*typing, static_cast<unsigned char>(c), keys, *out);
                flush();
            }
        }
        return outcome;
    }

    void flush() {
        screen.write(std::string(out->bytes, out->len));
        out->len = 0;
    }

    std::string line() const { return std::string(typing->model.line, typing->model.len); }
    std::string before_cursor() const { return line().substr(0, typing->model.cursor); }
    std::string after_cursor() const { return line().substr(typing->model.cursor); }

    // The screen as the line drawn whole on a fresh one would be.
    void expect_screen_agrees(const std::string& label) {
        screen_grid fresh(width, typing->layout.charset, prompt);
        screen_bytes& whole = *out;
        draw_line_again(*typing, whole);
        fresh.write(std::string(whole.bytes, whole.len));
        whole.len = 0;
        EXPECT_TRUE(screen.understood()) << label;
        EXPECT_EQ(screen.rows(), fresh.rows()) << label;
        EXPECT_EQ(screen.cursor_row(), fresh.cursor_row()) << label;
        EXPECT_EQ(screen.cursor_column(), fresh.cursor_column()) << label;
    }
};

struct key_case {
    const char* label;
    typed_charset charset;
    std::vector<std::string> keys;
    std::string before_cursor, after_cursor;  // the line after the keys, parted at the cursor
    int width = 80;
    std::vector<std::string> rows = {};  // the screen, where the case is about it
};

TEST(TypedLine, KeysLeaveTheLineTheCursorAndTheScreenAsAPersonExpects) {
    const typed_charset u = typed_charset::utf8, g = typed_charset::gbk;
    const std::string hai = gbk("海"), dian = gbk("淀"), qu = gbk("区"), zhang = gbk("张");
    const std::string u20000 = "\x95\x32\x82\x36";  // four bytes of GB18030, wide
    const key_case cases[] = {
        {"Left, then type in the middle", u, {"acd", left, left, "b"}, "ab", "cd"},
        {"Ctrl-B and Ctrl-F", u, {"abc", "\x02\x02\x06", "X"}, "abX", "c"},
        {"Right at the end stays", u, {"ab", right, "c"}, "abc", ""},
        {"Left at the start stays", u, {"ab", home, left, "c"}, "c", "ab"},
        {"Home and End", u, {"bc", home, "a", end, "d"}, "abcd", ""},
        {"Ctrl-A and Ctrl-E", u, {"bc", "\x01", "a", "\x05", "d"}, "abcd", ""},
        {"Left over wide characters", u, {"张三丰", left, "X"}, "张三X", "丰"},
        {"Ctrl-Left by words", u, {"ab cd ef", ctrl_left, ctrl_left, "X"}, "ab X", "cd ef"},
        {"Alt-B by words", u, {"ab 张三 ", alt_b, "X"}, "ab X", "张三 "},
        {"rxvt's Ctrl-Left", u, {"ab cd", "\x1bOd", "X"}, "ab X", "cd"},
        {"Ctrl-Right to a word's end",
         u,
         {"ab cd ef", home, ctrl_right, ctrl_right, "X"},
         "ab cdX",
         " ef"},
        {"Alt-F over Chinese words",
         u,
         {"ab 张三 ef", "\x01", alt_f, alt_f, "X"},
         "ab 张三X",
         " ef"},
        {"Delete at the cursor", u, {"abc", home, del}, "", "bc"},
        {"Delete at the end does nothing", u, {"ab", del}, "ab", ""},
        {"Ctrl-D in the line deletes", u, {"abc", left, left, "\x04"}, "a", "c"},
        {"Ctrl-D at the end of a line does nothing", u, {"ab", "\x04"}, "ab", ""},
        {"Backspace in the middle", u, {"abc", left, "\x7f"}, "a", "c"},
        {"Ctrl-H in the middle, a wide character", u, {"a张c", left, "\x08"}, "a", "c"},
        {"Backspace at the start does nothing", u, {"ab", home, "\x7f"}, "", "ab"},
        {"Ctrl-K kills to the end", u, {"abcd", left, left, "\x0b"}, "ab", ""},
        {"Ctrl-U kills to the start", u, {"abcd", left, "\x15"}, "", "d"},
        {"Ctrl-W in a word", u, {"ab cd ef", left, "\x17"}, "ab cd ", "f"},
        {"Ctrl-W takes a word of Chinese whole, blanks after", u, {"ab 张三 \x17x"}, "ab x", ""},
        {"Ctrl-W on ASCII words and digits", u, {"ab cd\x17x"}, "ab x", ""},
        {"Alt-D kills the next word", u, {"ab cd ef", home, alt_d, alt_d}, "", " ef"},
        {"Ctrl-Y puts back a word", u, {"ab cd", "\x17", home, "\x19"}, "cd", "ab "},
        {"Ctrl-Y puts back Ctrl-K's kill twice", u, {"abc", home, "\x0b\x19\x19"}, "abcabc", ""},
        {"Ctrl-Y with no kill does nothing", u, {"ab", "\x19"}, "ab", ""},
        {"Ctrl-T swaps and moves on", u, {"abc", left, "\x14"}, "acb", ""},
        {"Ctrl-T at the end swaps the last two", u, {"abc", "\x14"}, "acb", ""},
        {"Ctrl-T a narrow and a wide one", u, {"a张", "\x14"}, "张a", ""},
        {"Ctrl-T at the start does nothing", u, {"ab", home, "\x14"}, "", "ab"},
        {"Ctrl-T with one character does nothing", u, {"a", "\x14"}, "a", ""},
        {"Insert: overwrite", u, {"abc", home, ins, "XY"}, "XY", "c"},
        {"Insert: a wide one over a narrow one", u, {"abc", home, ins, "张"}, "张", "bc"},
        {"Insert twice: inserting again", u, {"abc", home, ins, ins, "X"}, "X", "abc"},
        {"Overwrite at the end adds", u, {"ab", ins, "c"}, "abc", ""},
        {"Esc clears the line", u, {"abc", left, esc, "x"}, "x", ""},
        {"the controls without a use are dropped",
         u,
         {"a\x0f\x11\x13\x16\x18\x1a\x1c\x1d\x1e\x1f", "b"},
         "ab",
         ""},
        {"a sequence the line does not use is dropped",
         u,
         {"a", "\x1b[[A", "\x1b[15~", "b"},
         "ab",
         ""},
        {"a key cuts a character begun", u, {"a\xE5", left, "b"}, "ab", "\xE5"},
        {"a tab from the prompt's column", u, {"\tx", left, "\x7f"}, "", "x"},
        // Rows of 9 columns after the two of "P:": the fourth CJK character
        // does not fit in the row's last column, which stays blank.
        {"wrapped: a hole at the row's end",
         u,
         {"张三李四王"},
         "张三李四王",
         "",
         9,
         {"P:张三李", "四王"}},
        {"wrapped: Backspace before the hole",
         u,
         {"张三李四王", left, left, "\x7f"},
         "张三",
         "四王",
         9,
         {"P:张三四", "王"}},
        {"wrapped: a full row, then more", u, {"abcdefgh"}, "abcdefgh", "", 9, {"P:abcdefg", "h"}},
        {"wrapped: inserting moves the row's end on",
         u,
         {"abcdefgh", home, "X"},
         "X",
         "abcdefgh",
         9,
         {"P:Xabcdef", "gh"}},
        {"wrapped: Delete draws the next row up",
         u,
         {"abcdefgh", home, del},
         "",
         "bcdefgh",
         9,
         {"P:bcdefgh"}},
        {"wrapped: Left across the wrap",
         u,
         {"abcdefgh", left, left, "Z"},
         "abcdefZ",
         "gh",
         9,
         {"P:abcdefZ", "gh"}},
        {"wrapped: Ctrl-U from the second row",
         u,
         {"abcdefghij", left, "\x15"},
         "",
         "j",
         9,
         {"P:j"}},
        {"wrapped: Home and End over three rows",
         u,
         {"张三李四王五赵六", home, end, "X", home, "Y"},
         "Y",
         "张三李四王五赵六X",
         6},
        {"GBK: Left, Backspace", g, {hai + dian + qu, left, "\x7f"}, hai, qu},
        {"GBK: a word", g, {"ab " + hai + dian, ctrl_left, "\x0b"}, "ab ", ""},
        {"GBK: Ctrl-T", g, {"a" + zhang, "\x14"}, zhang + "a", ""},
        {"GBK: overwrite", g, {hai + dian, home, ins, "x"}, "x", dian},
        {"GBK: wrapped, the hole moves",
         g,
         {hai + dian + qu + zhang, left, left, left, del},
         hai,
         qu + zhang,
         7,
         {"P:" + hai + qu, zhang}},
        {"GB18030: four bytes as one character",
         typed_charset::gb18030,
         {"a" + u20000 + "b", left, left, "\x7f"},
         "",
         u20000 + "b"},
        {"BIG5: a trail below 0x7F",
         typed_charset::big5,
         {"\xA4\x40x", left, left, "y"},
         "y",
         "\xA4\x40x"},
    };
    for (const key_case& c : cases) {
        at_terminal t(c.charset, c.width, "P:");
        EXPECT_EQ(t.press(c.keys), line_outcome::more) << c.label;
        EXPECT_EQ(t.before_cursor(), c.before_cursor) << c.label;
        EXPECT_EQ(t.after_cursor(), c.after_cursor) << c.label;
        if (!c.rows.empty()) {
            EXPECT_EQ(t.screen.rows(), c.rows) << c.label;
        }
        t.expect_screen_agrees(c.label);
    }
}

}  // namespace
