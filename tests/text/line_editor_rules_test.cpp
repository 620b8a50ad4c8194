// The rules of the program's own line editing, in-process: the characters
// of each charset, the sequences a terminal sends that are no typed text,
// the columns of the screen, and what a terminal is shown of a field.

#include <gtest/gtest.h>

#include <string>

#include "app/format.h"
#include "platform/text/columns.h"
#include "platform/text/console_text.h"
#include "platform/text/terminal_charset.h"
#include "platform/text/terminal_reports.h"
#include "platform/text/typed_chars.h"

namespace {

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
