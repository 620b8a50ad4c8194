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
                  ins = "\x1b[2~", esc = "\x1b", alt_b = "\033b", alt_f = "\033f", alt_d = "\033d";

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

    // Lines typed and handed on with Enter, as the program takes each.
    void enter_lines(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            begin_typing(*typing, static_cast<int>(prompt.size()));
            screen = screen_grid(width, typing->layout.charset, prompt);
            EXPECT_EQ(press({l, "\n"}), line_outcome::line_done) << l;
        }
        begin_typing(*typing, static_cast<int>(prompt.size()));
        screen = screen_grid(width, typing->layout.charset, prompt);
    }

    // What the screen's rows after the prompt's show, joined.
    std::string shown() const {
        std::string text;
        for (const std::string& row : screen.rows()) text += row;
        return text.substr(prompt.size());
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
        {"Right over a wide character", u, {"张三", home, right, "X"}, "张X", "三"},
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
        {"Ctrl-D at the start of a line deletes", u, {"ab", home, "\x04"}, "", "b"},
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
        {"an empty kill leaves the last one", u, {"ab", "\x17\x0b\x19"}, "ab", ""},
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
        {"a tab from the prompt's column", u, {"\tx", left}, "\t", "x"},
        {"a tab erased", u, {"\tx", left, "\x7f"}, "", "x"},
        {"a character made whole by a byte typed after it",
         u,
         {"\xE5\xBC", left, right, "\xA0"},
         "张",
         ""},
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
        // A letter and its combining marks (U+0301, U+0323) are one unit.
        {"a mark: Left, Left over it, then type",
         u,
         {"ae\xcc\x81"
          "b",
          left, left, "X"},
         "aX",
         "e\xcc\x81"
         "b",
         80,
         {"P:aXe\xcc\x81"
          "b"}},
        {"a mark: Backspace takes the letter with it", u, {"ae\xcc\x81", "\x7f"}, "a", ""},
        {"two marks: Delete takes them with the letter",
         u,
         {"ae\xcc\x81\xcc\xa3"
          "b",
          home, right, del},
         "a",
         "b",
         80,
         {"P:ab"}},
        {"a mark: Right over it",
         u,
         {"e\xcc\x81"
          "b",
          home, right, "X"},
         "e\xcc\x81X",
         "b"},
        {"a mark: Ctrl-T swaps the unit",
         u,
         {"ae\xcc\x81", "\x14"},
         "e\xcc\x81"
         "a",
         ""},
        {"a mark: overwrite takes the unit",
         u,
         {"e\xcc\x81"
          "b",
          home, ins, "X"},
         "X",
         "b",
         80,
         {"P:Xb"}},
        {"a mark typed after a letter joins it on the screen",
         u,
         {"ab", left, "\xcc\x81"},
         "a\xcc\x81",
         "b",
         80,
         {"P:a\xcc\x81"
          "b"}},
        {"a mark at a full row's end",
         u,
         {"abcdefg\xcc\x81", "h"},
         "abcdefg\xcc\x81h",
         "",
         9,
         {"P:abcdefg\xcc\x81", "h"}},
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
        // Backspace takes the whole character before the cursor, whatever
        // its bytes and columns; what no charset makes a character of shows
        // as "?".
        {"Backspace: a fullwidth comma", u, {"a，", "\x7f"}, "a", ""},
        {"Backspace: a two-byte letter", u, {"aß", "\x7f"}, "a", ""},
        {"Backspace: a narrow box line", u, {"a─", "\x7f"}, "a", ""},
        {"Backspace: a wide emoji", u, {"a😀b", "\x7f\x7f", "Z"}, "aZ", ""},
        {"Backspace: a wide symbol (U+2615)", u, {"a☕b", "\x7f\x7f", "Z"}, "aZ", ""},
        {"Backspace: a byte that is no UTF-8", u, {"a\xFF", "\x7f"}, "a", ""},
        {"Backspace: a lone lead byte", u, {"a\xE5", "\x7f"}, "a", ""},
        {"Ctrl-W over blanks alone", u, {"  \x17x"}, "x", ""},
        {"a tilde is text", u, {"~"}, "~", "", 80, {"P:~"}},
        {"a C1 control is kept and shown as ?",
         u,
         {"\xC2\x9B", "x"},
         "\xC2\x9Bx",
         "",
         80,
         {"P:?x"}},
        {"GBK: a trail byte of a lead byte's value", g, {"\xB0\xA1", "\x7f"}, "", ""},
        {"GBK: a lead byte without its trail", g, {"\x81 x"}, "\x81 x", "", 80, {"P:? x"}},
        {"GB18030: a lead and a digit, no more",
         typed_charset::gb18030,
         {"\x81\x35x"},
         "\x81\x35x",
         "",
         80,
         {"P:?5x"}},
        {"BIG5: a lead byte before no trail",
         typed_charset::big5,
         {"\xA4 x"},
         "\xA4 x",
         "",
         80,
         {"P:? x"}},
        {"single bytes: Backspace, and a C1 control shown as ?",
         typed_charset::single_byte,
         {"\xE9\x7f\x85"},
         "\x85",
         "",
         80,
         {"P:?"}},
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

// The keys that walk the lines typed before, one after another as a
// person presses them, and the line each leaves.
TEST(TypedLine, WalkTheLinesTypedBefore) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    t.enter_lines({"one", "two", "three"});
    const struct {
        std::string keys;
        std::string line;
    } steps[] = {
        {"thr", "thr"},       {"\x1b[A", "three"}, {"\x1b[A", "two"}, {"\x10", "one"},  // Ctrl-P
        {"\x1b[A", "one"},                         // the oldest stays
        {"\x1b[B", "two"},    {"\x0e", "three"},   // Ctrl-N
        {"\x1b[B", "thr"},                         // the line being typed comes back
        {"\x1b[B", "thr"},    {"\x1b[5~", "one"},  // PgUp
        {"\x1b[6~", "three"},                      // PgDn
        {"\x1b[6~", "three"}, {"\x1b[B", "thr"},
    };
    for (const auto& step : steps) {
        t.press({step.keys});
        EXPECT_EQ(t.line(), step.line) << step.keys;
        EXPECT_EQ(t.after_cursor(), "") << step.keys;
        t.expect_screen_agrees(step.keys);
    }
}

TEST(TypedLine, EditALineBroughtBackAndKeepTheOneItCameFrom) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    t.enter_lines({"one", "two"});
    EXPECT_EQ(t.press({"\x1b[A", "\x01", "x", "\n"}), line_outcome::line_done);
    EXPECT_EQ(t.line(), "xtwo\n");
    begin_typing(*t.typing, 2);
    t.press({"\x1b[A"});
    EXPECT_EQ(t.line(), "xtwo");
    t.press({"\x1b[A"});
    EXPECT_EQ(t.line(), "two");
}

// Kept: the last 64 lines, each once in a row, none empty, none too long
// to bring back whole.
TEST(TypedLine, KeepTheLastLinesOnlyAndNoneThatCannotComeBackWhole) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    std::vector<std::string> lines;
    for (int k = 0; k < history_lines + 6; ++k) lines.push_back("l" + std::to_string(k));
    t.enter_lines(lines);
    t.enter_lines({"same", "same", "", std::string(history_line_bytes + 1, 'x')});
    t.press({"\x1b[A"});
    EXPECT_EQ(t.line(), "same");
    t.press({"\x1b[A"});
    EXPECT_EQ(t.line(), "l" + std::to_string(history_lines + 5));
    t.press({"\x1b[5~"});
    EXPECT_EQ(t.line(), "l7");  // l0 to l6 went for the 64 newer ones
    t.enter_lines({std::string(history_line_bytes, 'y')});
    t.press({"\x1b[A"});
    EXPECT_EQ(t.line(), std::string(history_line_bytes, 'y'));
}

TEST(TypedLine, SearchBackByAPieceOfText) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    t.enter_lines({"add 张三", "list", "add 李四", "quit"});
    t.press({"typed", "\x12", "add"});
    EXPECT_EQ(t.shown(), "(reverse-i-search)`add': add 李四");
    t.expect_screen_agrees("found");
    t.press({"\x12"});
    EXPECT_EQ(t.shown(), "(reverse-i-search)`add': add 张三");
    t.press({"\x12"});  // no older one
    EXPECT_EQ(t.shown(), "(failed reverse-i-search)`add': add 张三");
    t.expect_screen_agrees("failed");
    t.press({"\x7f"});  // "ad" is in "add 张三" and in newer lines
    EXPECT_EQ(t.shown(), "(reverse-i-search)`ad': add 李四");
    t.press({"\x7f\x7f", "三"});
    EXPECT_EQ(t.shown(), "(reverse-i-search)`三': add 张三");
    EXPECT_EQ(t.press({"\n"}), line_outcome::line_done);
    EXPECT_EQ(t.line(), "add 张三\n");
}

TEST(TypedLine, LeaveASearchWithTheLineFoundOrAsBefore) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    t.enter_lines({"list", "add 李四"});
    // Any other key takes the line found, the cursor at the piece, and acts.
    t.press({"ty", "\x12", "st", "\x1b[C"});
    EXPECT_EQ(t.before_cursor(), "lis");
    EXPECT_EQ(t.after_cursor(), "t");
    t.expect_screen_agrees("taken");
    t.press({"\x1b[B", "\x1b[B"});  // the line typed is below the lines kept
    EXPECT_EQ(t.line(), "ty");
    // Ctrl-G and Esc leave the line as it was.
    for (const char* leave : {"\x07", "\x1b"}) {
        t.press({"\x12", "li", leave});
        EXPECT_EQ(t.line(), "ty");
        EXPECT_EQ(t.shown(), "ty");
        t.expect_screen_agrees("left");
    }
}

// In GBK a trail byte and the next lead byte can read as another
// character: "５" is the middle bytes of "海淀".
TEST(TypedLine, FindOnlyWholeCharacters) {
    at_terminal t(typed_charset::gbk, 80, "P:");
    t.enter_lines({gbk("海淀"), gbk("区")});
    t.press({"\x12", gbk("５")});
    EXPECT_EQ(t.shown(), "(failed reverse-i-search)`" + gbk("５") + "':");  // rows are trimmed
    t.press({"\x07", "\x12", gbk("淀")});
    EXPECT_EQ(t.shown(), "(reverse-i-search)`" + gbk("淀") + "': " + gbk("海淀"));
}

TEST(TypedLine, CompleteByTheStartWithF8) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    t.enter_lines({"add 1", "list", "add 2"});
    t.press({"ad", "\x1b[19~"});
    EXPECT_EQ(t.before_cursor(), "ad");
    EXPECT_EQ(t.after_cursor(), "d 2");
    t.press({"\x1b[19~"});
    EXPECT_EQ(t.after_cursor(), "d 1");
    t.press({"\x1b[19~"});  // no older one
    EXPECT_EQ(t.line(), "add 1");
    t.expect_screen_agrees("F8");
}

// F7 lists the lines below the line; the program then draws the prompt
// and the line again under the list.
TEST(TypedLine, ListTheLinesWithF7) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    EXPECT_EQ(t.press({"\x1b[18~"}), line_outcome::more);  // nothing to list
    t.enter_lines({"add 1", "list"});
    EXPECT_EQ(t.press({"ab", "\x1b[D", "\x1b[18~"}), line_outcome::list_history);
    t.flush();
    t.screen.write("P:");
    draw_line_again(*t.typing, *t.out);
    t.flush();
    EXPECT_EQ(t.screen.rows(), (std::vector<std::string>{"P:ab", "1: add 1", "2: list", "P:ab"}));
    EXPECT_EQ(t.screen.cursor_column(), 3);
    EXPECT_TRUE(t.screen.understood());
}

// Ctrl-L: the screen goes back to the prompt's row for the prompt and the line.
TEST(TypedLine, DrawTheLineAgainWithCtrlL) {
    at_terminal t(typed_charset::utf8, 6, "P:");
    EXPECT_EQ(t.press({"abcdefg", "\x1b[D", "\x0c"}), line_outcome::redraw);
    EXPECT_EQ(t.screen.cursor_row(), 0);
    EXPECT_EQ(t.screen.cursor_column(), 0);
    t.screen.write("\x1b[JP:");
    draw_line_again(*t.typing, *t.out);
    t.flush();
    EXPECT_EQ(t.screen.rows(), (std::vector<std::string>{"P:abcd", "efg"}));
    EXPECT_EQ(t.screen.cursor_column(), 2);
    EXPECT_TRUE(t.screen.understood());
}

TEST(TypedLine, HandTheLineOnWithEnterWhereverTheCursorIs) {
    const struct {
        const char* label;
        std::vector<std::string> keys;
        int width;
        std::vector<std::string> rows;  // the cursor ends at the start of the last
    } cases[] = {
        {"cursor in the middle", {"abc", "\x1b[D", "\x1b[D", "\n"}, 80, {"P:abc", ""}},
        {"Ctrl-M", {"abc", "\r"}, 80, {"P:abc", ""}},
        {"a wrapped line, cursor on its first row",
         {"abcdefg", "\x1b[H", "\n"},
         6,
         {"P:abcd", "efg", ""}},
        {"a line that fills its last row", {"abcdefgh", "\x1b[H", "\n"}, 6, {"P:abcd", "efgh", ""}},
    };
    for (const auto& c : cases) {
        at_terminal t(typed_charset::utf8, c.width, "P:");
        EXPECT_EQ(t.press(c.keys), line_outcome::line_done) << c.label;
        std::string typed = c.keys[0];
        EXPECT_EQ(t.line(), typed + "\n") << c.label;
        EXPECT_EQ(t.screen.rows(), c.rows) << c.label;
        EXPECT_EQ(t.screen.cursor_row(), static_cast<int>(c.rows.size()) - 1) << c.label;
        EXPECT_EQ(t.screen.cursor_column(), 0) << c.label;
        EXPECT_TRUE(t.screen.understood()) << c.label;
    }
}

TEST(TypedLine, EndTheInputWithCtrlDOnAnEmptyLineOnly) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    EXPECT_EQ(t.press({"a", "\x04"}), line_outcome::more);
    EXPECT_EQ(t.press({"\x7f", "\x1b[3~"}), line_outcome::more);  // Delete does not end it
    EXPECT_EQ(t.press({"\x04"}), line_outcome::input_end);
    // The terminal's own End of file key too.
    const edit_keys other{0x08, 0x18, 0x1a, 0x17};  // erase ^H, kill ^X, end ^Z
    EXPECT_EQ(type_byte(*t.typing, 0x1a, other, *t.out), line_outcome::input_end);
}

// The terminal's own editing keys act first, whatever readline gives them.
TEST(TypedLine, UseTheTerminalsOwnEditingKeys) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    const edit_keys other{0x02, 0x0b, 0x1a, 0x0e};  // erase ^B, kill ^K, end ^Z, word erase ^N
    for (char c : std::string("ab cd\x02x\x0e")) {
        type_byte(*t.typing, static_cast<unsigned char>(c), other, *t.out);
    }
    EXPECT_EQ(t.line(), "ab ");
    for (char c : std::string("\x1b[D\x0b")) {
        type_byte(*t.typing, static_cast<unsigned char>(c), other, *t.out);
    }
    EXPECT_EQ(t.line(), "");  // kill: to the start
}

TEST(TypedLine, StartEachLineInserting) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    t.enter_lines({});
    t.press({"ab", "\x1b[2~", "\n"});
    begin_typing(*t.typing, 2);
    t.press({"cd", "\x1b[H", "x"});
    EXPECT_EQ(t.line(), "xcd");
}

// A full line takes no more characters, also not over another one, and
// still has room for the "\n" that ends it.
TEST(TypedLine, DropACharacterThatDoesNotFitAndKeepRoomForTheLinesEnd) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    const std::string full(line_capacity - 1, 'a');
    t.press({full, "b", "张", "\x1b[H", "c", "\x1b[2~", "张", "\x0b\x19\x19"});
    EXPECT_EQ(t.line(), full);
    EXPECT_EQ(t.press({"\n"}), line_outcome::line_done);
    EXPECT_EQ(t.line(), full + "\n");
}

// A piece typed on goes on from the line found, as readline does.
TEST(TypedLine, SearchOnFromTheLineFound) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    t.enter_lines({"ab1", "ab2"});
    t.press({"\x12", "a", "\x12", "b"});
    EXPECT_EQ(t.shown(), "(reverse-i-search)`ab': ab1");
}

// The first bytes of a character wait for the rest: nothing is drawn of
// them; at the input's end they go into the line as they are.
TEST(TypedLine, HoldTheStartOfACharacterUntilItIsWhole) {
    at_terminal t(typed_charset::utf8, 80, "P:");
    t.press({"\xE5\xBC"});
    EXPECT_EQ(t.screen.rows(), std::vector<std::string>{"P:"});
    EXPECT_EQ(t.line(), "");
    t.press({"\xA0"});
    EXPECT_EQ(t.line(), "张");
    t.press({"\xE5"});
    take_partial(*t.typing, *t.out);
    t.flush();
    EXPECT_EQ(t.line(), "张\xE5");
    EXPECT_EQ(t.screen.rows(), std::vector<std::string>{"P:张?"});
}

}  // namespace
