// The rules of the program's own line editing, in-process: the characters
// of each charset, the editing keys and their echo, the sequences a
// terminal sends that are no typed text, the columns of the screen, and
// what a terminal is shown of a field.

#include <gtest/gtest.h>

#include <string>

#include "app/format.h"
#include "platform/text/columns.h"
#include "platform/text/console_text.h"
#include "platform/text/line_editing.h"
#include "platform/text/terminal_charset.h"
#include "platform/text/terminal_reports.h"
#include "platform/text/typed_chars.h"

namespace {

const edit_keys keys{0x7F, 0x15, 0x04, 0x17};  // Erase, Kill, End of file, word erase

std::string echoed;
void keep_echo_bytes(void*, const char* bytes, size_t n) { echoed.append(bytes, n); }
const echo_function keep_echo{keep_echo_bytes, nullptr};

std::string erased(int columns) {
    std::string back;
    for (int k = 0; k < columns; ++k) back += "\b \b";
    return back;
}

struct edit_case {
    const char* label;
    typed_charset charset;
    std::string keys;
    std::string line;  // handed on
    std::string echo;
    int start_column = 0;
    bool ambiguous_wide = false;
    int width = 0;
};

std::string times(int n, const std::string& text) {
    std::string all;
    for (int k = 0; k < n; ++k) all += text;
    return all;
}

TEST(LineEditorRules, EditWholeCharactersAndEraseTheColumnsTheyTook) {
    const std::string u20000_gb18030 = "\x95\x32\x82\x36";  // U+20000, wide
    const edit_case cases[] = {
        {"fullwidth comma", typed_charset::utf8, "a，\x7f\n", "a\n", "a，" + erased(2) + "\n"},
        {"two-byte lead C3 (ß)", typed_charset::utf8, "aß\x7f\n", "a\n", "aß" + erased(1) + "\n"},
        {"two-byte lead D0 (Ж)", typed_charset::utf8, "Ж\x7fx\n", "x\n", "Ж" + erased(1) + "x\n"},
        {"four bytes, wide (emoji)", typed_charset::utf8, "a😀\x7f\n", "a\n",
         "a😀" + erased(2) + "\n"},
        {"four bytes, wide (U+20000)", typed_charset::utf8, "𠀀\x7f\n", "\n",
         "𠀀" + erased(2) + "\n"},
        {"ambiguous drawn wide", typed_charset::utf8, "─\x7f\n", "\n", "─" + erased(2) + "\n", 0,
         true},
        {"Ctrl-H erases too", typed_charset::utf8, "ab\x08\n", "a\n", "ab" + erased(1) + "\n"},
        {"word erase takes a word of Chinese whole", typed_charset::utf8, "ab 张三 \x17x\n",
         "ab x\n", "ab 张三 " + erased(5) + "x\n"},
        {"word erase over blanks alone", typed_charset::utf8, "  \x17x\n", "x\n",
         "  " + erased(2) + "x\n"},
        {"kill", typed_charset::utf8, "张a\x15\n", "\n", "张a" + erased(3) + "\n"},
        {"tab after a prompt of 5 columns", typed_charset::utf8, "\t\x7f\n", "\n",
         "\t" + erased(3) + "\n", 5},
        {"tilde is text", typed_charset::utf8, "~\n", "~\n", "~\n"},
        {"Ctrl-_ shows as ^_ and takes two columns", typed_charset::utf8, "\x1f\x7f\x1f\n",
         "\x1f\n", "^_" + erased(2) + "^_\n"},
        {"C1 control shows as ?", typed_charset::utf8, "\xC2\x9B\n", "\xC2\x9B\n", "?\n"},
        {"a byte that is no UTF-8", typed_charset::utf8, "\xFF\x7f\n", "\n",
         "?" + erased(1) + "\n"},
        {"a character cut by Enter", typed_charset::utf8, "\xE5\xBC\n", "\xE5\xBC\n", "??\n"},
        {"GBK: 海淀区, Erase, 东", typed_charset::gbk, "\xBA\xA3\xB5\xED\xC7\xF8\x7f\xB6\xAB\n",
         "\xBA\xA3\xB5\xED\xB6\xAB\n", "\xBA\xA3\xB5\xED\xC7\xF8" + erased(2) + "\xB6\xAB\n"},
        {"GBK: a trail byte of a lead byte's value", typed_charset::gbk, "\xB0\xA1\x7f\n", "\n",
         "\xB0\xA1" + erased(2) + "\n"},
        {"GBK: 李四, Erase, x", typed_charset::gbk, "\xC0\xEE\xCB\xC4\x7fx\n", "\xC0\xEEx\n",
         "\xC0\xEE\xCB\xC4" + erased(2) + "x\n"},
        {"GBK: a lead byte without its trail", typed_charset::gbk, "\x81 \n", "\x81 \n", "? \n"},
        {"GB18030: four bytes erased whole", typed_charset::gb18030,
         "a" + u20000_gb18030 + "\x7f\n", "a\n", "a" + u20000_gb18030 + erased(2) + "\n"},
        {"GB18030: a lead and a digit, no more", typed_charset::gb18030, "\x81\x35x\n",
         "\x81\x35x\n", "?5x\n"},
        {"BIG5: a trail below 0x7F", typed_charset::big5, "\xA4\x40\x7f\n", "\n",
         "\xA4\x40" + erased(2) + "\n"},
        {"single bytes", typed_charset::single_byte, "\xE9\x7f\x85\n", "\x85\n",
         "\xE9" + erased(1) + "?\n"},
        // The 13th character finds one column left after a prompt of 6 at
        // 31 columns: it wraps, and the column it skipped is erased with it.
        {"the column skipped at a wrap", typed_charset::utf8, times(15, "十") + times(5, "\x7f") + "A\n",
         times(10, "十") + "A\n", times(15, "十") + erased(11) + "A\n", 6, false, 31},
        {"an emoji (U+1F680)", typed_charset::utf8, "a🚀b\x7f\x7fZ\n", "aZ\n", "a🚀b" + erased(3) + "Z\n"},
        {"a wide symbol (U+2615)", typed_charset::utf8, "a☕b\x7f\x7fZ\n", "aZ\n", "a☕b" + erased(3) + "Z\n"},
        {"a combining mark goes with its letter", typed_charset::utf8, "xe\xCC\x81\x7f\n", "x\n",
         "xe\xCC\x81" + erased(1) + "\n"},
        {"a joiner between emoji takes no column", typed_charset::utf8, "👩\u200D💻\x7f\x7f\n", "\n",
         "👩\u200D💻" + erased(2) + erased(2) + "\n"},
        {"word erase over ASCII words and digits", typed_charset::utf8, "ab cd12\x17x\n", "ab x\n",
         "ab cd12" + erased(4) + "x\n"},
        {"a lone UTF-8 lead byte, then Erase", typed_charset::utf8, "a\xE5\x7f\n", "a\n", "a?" + erased(1) + "\n"},
        {"BIG5: a lead byte before no trail", typed_charset::big5, "\xA4 x\n", "\xA4 x\n", "? x\n"},
        {"a tab past the last tab stop", typed_charset::utf8, "\t\x7f\n", "\n", "\t" + erased(2) + "\n", 17,
         false, 20},
    };
    for (const edit_case& c : cases) {
        line_editor editor;
        editor.charset = c.charset;
        editor.start_column = c.start_column;
        editor.ambiguous_wide = c.ambiguous_wide;
        editor.width = c.width;
        echoed.clear();
        edit_result r = edit_result::more;
        for (char k : c.keys) r = edit_byte(editor, static_cast<unsigned char>(k), keys, keep_echo);
        EXPECT_EQ(r, edit_result::line_done) << c.label;
        EXPECT_EQ(std::string(editor.line, editor.len), c.line) << c.label;
        EXPECT_EQ(echoed, c.echo) << c.label;
        // Drawn again after a continue as the line's own keys would echo it.
        std::string again;
        echoed.clear();
        echo_line(editor, keep_echo);
        again.swap(echoed);
        line_editor fresh;
        fresh.charset = c.charset;
        for (char k : c.line)
            edit_byte(fresh, static_cast<unsigned char>(k), edit_keys{}, keep_echo);
        EXPECT_EQ(again, echoed) << c.label;
    }
}

// Of the control keys only the terminal's editing keys, Enter, Tab and
// Ctrl-L reach the editor; the rest are neither stored nor a blank.
TEST(LineEditorRules, IgnoreEveryControlKeyButTheEditingOnes) {
    const edit_keys other_keys{0x08, 0x18, 0x1A, 0};  // Erase Ctrl-H, Kill Ctrl-X, End Ctrl-Z
    for (int c = 0; c < 0x100; ++c) {
        auto key = static_cast<unsigned char>(c);
        bool editing = c == '\t' || c == '\n' || c == 0x08 || c == 0x0C;
        bool control = c < 0x20 || c == 0x7F;
        bool usual = editing || c == 0x7F || c == 0x15 || c == 0x04 || c == 0x17;
        bool other = editing || c == 0x18 || c == 0x1A;
        EXPECT_EQ(is_ignored_key(key, keys), control && !usual) << std::hex << c;
        EXPECT_EQ(is_ignored_key(key, other_keys), control && !other) << std::hex << c;
    }
}

TEST(LineEditorRules, CtrlLAsksForTheLineAgainAndLeavesIt) {
    line_editor editor;
    echoed.clear();
    for (char k : std::string("ab"))
        edit_byte(editor, static_cast<unsigned char>(k), keys, keep_echo);
    EXPECT_EQ(edit_byte(editor, 0x0C, keys, keep_echo), edit_result::draw_again);
    EXPECT_EQ(std::string(editor.line, editor.len), "ab");
    EXPECT_EQ(echoed, "ab");
}

// The first bytes of a character wait for the rest: nothing is echoed of
// them, and a key after them still acts.
TEST(LineEditorRules, HoldTheStartOfACharacterUntilItIsWhole) {
    line_editor editor;
    echoed.clear();
    edit_byte(editor, 0xE5, keys, keep_echo);
    edit_byte(editor, 0xBC, keys, keep_echo);
    EXPECT_EQ(echoed, "");
    EXPECT_EQ(edit_byte(editor, 0xA0, keys, keep_echo), edit_result::more);
    EXPECT_EQ(echoed, "张");
    EXPECT_EQ(edit_byte(editor, 0x04, keys, keep_echo),
              edit_result::line_done);  // End of file in a line
    EXPECT_EQ(std::string(editor.line, editor.len), "张");
    line_editor empty;
    EXPECT_EQ(edit_byte(empty, 0x04, keys, keep_echo), edit_result::input_end);
    // Held at the input's end, they go in as they are.
    line_editor cut;
    edit_byte(cut, 0xE5, keys, keep_echo);
    take_partial(cut, keep_echo);
    EXPECT_EQ(std::string(cut.line, cut.len), "\xE5");
}

struct length_case {
    typed_charset charset;
    std::string bytes;
    size_t length;  // 0: the next byte decides
};

TEST(LineEditorRules, TellWhereACharacterEndsInEachCharset) {
    const length_case cases[] = {
        {typed_charset::utf8, "a", 1},
        {typed_charset::utf8, "\xC3", 0},
        {typed_charset::utf8, "\xC3\x9F", 2},
        {typed_charset::utf8, "\xD0\x96", 2},
        {typed_charset::utf8, "\xF0\x9F\x98", 0},
        {typed_charset::utf8, "\xF0\x9F\x98\x80", 4},
        {typed_charset::utf8, "\xE5x", 1},
        {typed_charset::utf8, "\x80", 1},
        {typed_charset::gbk, "\xD5", 0},
        {typed_charset::gbk, "\xD5\xC5", 2},
        {typed_charset::gbk, "\xD5\x7F", 1},
        {typed_charset::gbk, "\x80", 1},
        {typed_charset::gb18030, "\x95\x32", 0},
        {typed_charset::gb18030, "\x95\x32\x82", 0},
        {typed_charset::gb18030, "\x95\x32\x82\x36", 4},
        {typed_charset::gb18030, "\x95\x32x", 1},
        {typed_charset::gb18030, "\xB0\xA1", 2},
        {typed_charset::big5, "\xA4\x40", 2},
        {typed_charset::big5, "\xA4\x80", 1},
        {typed_charset::single_byte, "\xE9", 1},
    };
    for (const length_case& c : cases) {
        const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(typed_char_length(c.charset, p, c.bytes.size()), c.length)
            << static_cast<int>(c.charset) << " " << c.bytes;
    }
    EXPECT_EQ(typing_charset("UTF-8"), typed_charset::utf8);
    EXPECT_EQ(typing_charset("ANSI_X3.4-1968"), typed_charset::utf8);
    EXPECT_EQ(typing_charset("GBK"), typed_charset::gbk);
    EXPECT_EQ(typing_charset("GB18030"), typed_charset::gb18030);
    EXPECT_EQ(typing_charset("BIG5-HKSCS"), typed_charset::big5);
    EXPECT_EQ(typing_charset("ISO-8859-1"), typed_charset::single_byte);
    EXPECT_STREQ(typed_text_charset("GB18030"), "GB18030");
    EXPECT_EQ(typed_text_charset("GBK"), nullptr);
}

// Which of the sequences a terminal sends are its answers (the question
// waits for one); the keys are only taken out.
TEST(LineEditorRules, TellTheTerminalsAnswersFromItsKeys) {
    const std::pair<std::string, bool> cases[] = {
        {"\x1b[10;3R", true}, {"\x1b[5R", true}, {"\x1b[>1;2c", true}, {"\x1b[?1;2c", true},
        {"\x1b[0n", true},    {"\x1b[A", false}, {"\x1bOP", false},    {"\x1b[15~", false},
        {"\x1b[c", false},    {"\x1bx", false},
    };
    for (const auto& [arriving, answer] : cases) {
        report_filter filter;
        char out[16];
        take_reports(filter, arriving.data(), arriving.size(), out);
        EXPECT_EQ(filter.answered, answer) << arriving.substr(1);
    }
}

// The rows GBK text takes on a screen of a given width, as the console
// counts them for the pause.
struct position_case {
    const char* label;
    std::string gbk;
    int width;
    long rows;
    int column;
};

TEST(LineEditorRules, CountTheRowsAWrappedLineTakes) {
    const std::string zhang = "\xD5\xC5";  // 张, two columns
    const position_case cases[] = {
        {"no width known", std::string(60, 'a') + "\n", 0, 1, 0},
        {"a line as wide as the window", std::string(50, 'a') + "\n", 50, 1, 0},
        {"one column more", std::string(51, 'a') + "\n", 50, 2, 0},
        {"a wide character moved whole", std::string(49, 'a') + zhang, 50, 1, 2},
        {"a tab to the next stop", "ab\tc", 0, 0, 9},
        {"a tab past the last stop stays in the window", std::string(49, 'a') + "\tbc", 50, 1, 1},
        {"GBK 0x80 takes one column",
         "\x80"
         "a",
         0, 0, 2},
    };
    for (const position_case& c : cases) {
        screen_position at;
        advance_position(at, c.gbk.data(), c.gbk.size(), c.width);
        EXPECT_EQ(at.rows, c.rows) << c.label;
        EXPECT_EQ(at.column, c.column) << c.label;
    }
}

// A field shown at a terminal: its control bytes as '?', GBK as it is;
// anywhere else its bytes unchanged.
TEST(LineEditorRules, ShowAFieldsControlBytesAsQuestionMarksAtATerminal) {
    const char field[20] = "\x1b]2;x\x07\xD5\xC5\x7f\t\n";
    char out[64];
    const text_arg arg = text_value(field);
    EXPECT_EQ(std::string(out, format_text(out, sizeof out, "[%s]\n", &arg, 1, true)),
              "[?]2;x?\xD5\xC5???]\n");
    EXPECT_EQ(std::string(out, format_text(out, sizeof out, "[%s]\n", &arg, 1, false)),
              std::string("[") + field + "]\n");
}

// A code page that gave a C1 control for a character: the console shows '?'.
size_t c1_converter(const char*, size_t, char16_t* out) {
    out[0] = u'\x9B';
    return 1;
}

TEST(LineEditorRules, ShowAC1ControlOnTheConsoleAsAQuestionMark) {
    char16_t units[3];
    ASSERT_EQ(widen_gbk_char("\x81\x40", 2, true, c1_converter, units), 1u);
    EXPECT_EQ(units[0], u'?');
}

}  // namespace
