// Which characters need a second column on a terminal that shows them in
// one, and what fills it.

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <cwchar>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/text/columns.h"
#include "platform/text/width_table.h"

namespace {

struct filler_case {
    char32_t shown;
    char32_t filler;
};

TEST(SecondColumn, FillsWhatATerminalShowsNarrow) {
    const filler_case cases[] = {
        {U'中', 0},
        {U'：', 0},
        {U'！', 0},
        {U'　', 0},
        {U'가', 0},  // wide already
        {U'\uF92C', 0},
        {U'\uFA29', 0},
        {U'\uFE30', 0},
        {U'\uFE4F', 0},  // GBK's compatibility and
                         // vertical forms
        {U'━', U'━'},
        {U'┏', U'━'},
        {U'┗', U'━'},
        {U'┳', U'━'},  // heavy, reaching right
        {U'─', U'─'},
        {U'┌', U'─'},
        {U'┼', U'─'},  // light, reaching right
        {U'┓', U' '},
        {U'┛', U' '},
        {U'┃', U' '},
        {U'│', U' '},  // nothing to their right
        {U'■', U' '},
        {U'§', U' '},
        {U'↗', U' '},
        {U'α', U' '},
        {U'Я', U' '},
    };
    for (const filler_case& c : cases) {
        EXPECT_EQ(second_column_filler(c.shown), c.filler)
            << "U+" << std::hex << static_cast<uint32_t>(c.shown);
    }
}

// The code point of a two-byte GBK character, by the C library's converter.
char32_t decode_gbk(unsigned char lead, unsigned char trail) {
    iconv_t cd = iconv_open("UTF-32LE", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in_bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char out_bytes[4] = {};
    char* in = in_bytes;
    char* out = reinterpret_cast<char*>(out_bytes);
    size_t in_left = 2, out_left = 4;
    size_t r = iconv(cd, &in, &in_left, &out, &out_left);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || out_left != 0) return 0;
    return out_bytes[0] | out_bytes[1] << 8 | out_bytes[2] << 16 |
           static_cast<char32_t>(out_bytes[3]) << 24;
}

// Every box piece of GBK, A9A4 to A9EF: the second column continues the
// piece's right arm, a light line after a light arm and a heavy line after
// a heavy one; a piece without a right arm gets a space.  The arms are
// those of the pieces' Unicode names ("DOWN LIGHT AND RIGHT HEAVY": H),
// in the order of the GBK codes: L light, H heavy, - none.
TEST(SecondColumn, ContinuesTheRightArmOfEveryBoxPiece) {
    const std::string right_arm =
        "LH--LH--LH--LHLH----LHLH----LHLLLHHH--------LLHHLLHHLLHHLLHHLLHHLLLLHLHHHLHH";
    ASSERT_EQ(right_arm.size(), 0xEFu - 0xA4u + 1);
    for (unsigned trail = 0xA4; trail <= 0xEF; ++trail) {
        char32_t piece = decode_gbk(0xA9, static_cast<unsigned char>(trail));
        ASSERT_GE(piece, 0x2500u) << "A9" << std::hex << trail;
        char arm = right_arm[trail - 0xA4];
        char32_t want = arm == 'L' ? U'─' : arm == 'H' ? U'━' : U' ';
        EXPECT_EQ(second_column_filler(piece), want)
            << "A9" << std::hex << trail << " U+" << static_cast<uint32_t>(piece);
    }
}

// A character gets a filler exactly where a UTF-8 terminal draws it in one
// column, by the C library's widths; the filler is a space, but for the box
// pieces, which continue their lines.
TEST(SecondColumn, FillsEveryGbkCharacterTheTerminalDrawsNarrow) {
    locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    ASSERT_NE(utf8_locale, locale_t{}) << "no C.UTF-8 locale";
    locale_t old = uselocale(utf8_locale);
    int characters = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            char32_t cp =
                decode_gbk(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            if (cp == 0) continue;
            ++characters;
            int columns = wcwidth(static_cast<wchar_t>(cp));
            char32_t filler = second_column_filler(cp);
            EXPECT_EQ(filler != 0, columns == 1)
                << std::hex << lead << trail << " U+" << static_cast<uint32_t>(cp);
            if (cp < 0x2500 || cp > 0x254B) {
                EXPECT_TRUE(filler == 0 || filler == U' ') << std::hex << lead << trail;
            }
        }
    }
    uselocale(old);
    freelocale(utf8_locale);
    EXPECT_GT(characters, 21000) << "the converter knows too few GBK characters";
}

// The edges of the table, and of the blocks a terminal draws wide.
struct width_case {
    char32_t code_point;
    int columns;
};

TEST(UnicodeColumns, KnowsTheEdgesOfEveryKind) {
    const width_case cases[] = {
        {U'a', 1},    {0x00E9, 1},  {0x02FF, 1},  {0x0300, 0},  {0x036F, 0},   {0x0370, 1},
        {0x10FF, 1},  {0x1100, 2},  {0x115F, 2},  {0x1160, 1},  {0x200A, 1},   {0x200B, 0},
        {0x200D, 0},  {0x200E, 1},  {0x2614, 2},  {0x2615, 2},  {0x2616, 1},   {0x26A1, 2},
        {0x2E7F, 1},  {0x2E80, 2},  {0x302A, 0},  {0x303E, 2},  {0x303F, 1},   {0x3099, 0},
        {0x4DBF, 2},  {0x4DC0, 1},  {0x4E00, 2},  {0x9FFF, 2},  {0xA4C6, 2},   {0xA4C7, 1},
        {0xA4CF, 1},  {0xAC00, 2},  {0xD7A3, 2},  {0xD7A4, 1},  {0xFE0F, 0},   {0xFEFF, 0},
        {0xFF01, 2},  {0xFF60, 2},  {0xFF61, 1},  {0x1F2FF, 1}, {0x1F300, 2},  {0x1F64F, 2},
        {0x1F680, 2}, {0x1F6FF, 1}, {0x1F6FC, 2}, {0x1FA70, 2}, {0x1FAFF, 1},  {0x20000, 2},
        {0x2FFFD, 2}, {0x2FFFE, 1}, {0x3FFFD, 2}, {0xE0100, 0}, {0x10FFFF, 1},
    };
    for (const width_case& c : cases) {
        EXPECT_EQ(unicode_columns(c.code_point), c.columns)
            << "U+" << std::hex << static_cast<uint32_t>(c.code_point);
    }
    EXPECT_EQ(character_columns(0x0301, true), 0);  // no column, however ambiguous ones are drawn
    EXPECT_EQ(character_columns(0x00E9, true), 2);
    EXPECT_EQ(character_columns(0x00E9, false), 1);
}

// The ranges of one property in a file of the Unicode Character Database.
std::vector<std::pair<char32_t, char32_t>> ucd_ranges(const std::string& path,
                                                      const std::string& values) {
    std::vector<std::pair<char32_t, char32_t>> found;
    std::ifstream in(path);
    const std::regex line("^([0-9A-F]+)(?:\\.\\.([0-9A-F]+))? *; *(" + values + ")\\b.*");
    std::smatch m;
    for (std::string text; std::getline(in, text);) {
        if (!std::regex_match(text, m, line)) continue;
        char32_t first = static_cast<char32_t>(std::stoul(m[1].str(), nullptr, 16));
        char32_t last =
            m[2].matched ? static_cast<char32_t>(std::stoul(m[2].str(), nullptr, 16)) : first;
        found.emplace_back(first, last);
    }
    return found;
}

// Every code point against the data the table was made from, where that
// version is installed (Debian's unicode-data; .ci/terminal.sh installs it).
TEST(UnicodeColumns, AgreeWithTheCharacterDatabase) {
    const std::string ucd = "/usr/share/unicode/";
    std::ifstream east_asian(ucd + "EastAsianWidth.txt");
    std::string first_line;
    std::getline(east_asian, first_line);
    if (first_line.find(std::string("-") + unicode_table_version() + ".txt") == std::string::npos) {
        GTEST_SKIP() << "Unicode " << unicode_table_version() << " data not in " << ucd;
    }
    std::vector<int> want(0x110000, 1);
    auto mark = [&](const std::vector<std::pair<char32_t, char32_t>>& ranges, int columns) {
        for (const auto& r : ranges) {
            for (char32_t cp = r.first; cp <= r.second; ++cp) want[cp] = columns;
        }
        return ranges.size();
    };
    mark({{0x3400, 0x4DBF},
          {0x4E00, 0x9FFF},
          {0xF900, 0xFAFF},
          {0x20000, 0x2FFFD},
          {0x30000, 0x3FFFD}},
         2);
    EXPECT_GT(mark(ucd_ranges(ucd + "EastAsianWidth.txt", "W|F"), 2), 100u);
    EXPECT_GT(mark(ucd_ranges(ucd + "emoji/emoji-data.txt", "Emoji_Presentation"), 2), 50u);
    EXPECT_GT(mark(ucd_ranges(ucd + "extracted/DerivedGeneralCategory.txt", "Mn|Me"), 0), 300u);
    mark({{0x200B, 0x200D}, {0x2060, 0x2060}, {0xFEFF, 0xFEFF}}, 0);
    int wrong = 0;
    for (char32_t cp = 0; cp < 0x110000 && wrong < 20; ++cp) {
        if (unicode_columns(cp) != want[cp]) {
            ++wrong;
            ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(cp) << ": "
                          << unicode_columns(cp) << " columns, the data says " << want[cp];
        }
    }
}

}  // namespace

namespace {

struct last_line_case {
    const char* label;
    std::vector<std::string> writes;
    size_t cap;
    std::string kept;
};

// The prompt a typed line follows is what the last writes left on the
// screen's last line with text, however the writes were cut.
TEST(LastLine, KeepsThePromptATypedLineFollows) {
    const last_line_case cases[] = {
        {"one write", {"菜单\n您的选择是："}, 256, "您的选择是："},
        {"a prompt over two writes", {"姓名", "："}, 256, "姓名："},
        {"a line break in the second write", {"列表", "\n年龄："}, 256, "年龄："},
        {"a question above its answer", {"菜单\n确认？\n"}, 256, "确认？\n"},
        {"text after the question's line break", {"确认？\n", "3"}, 256, "3"},
        {"line breaks alone keep the line", {"年龄：", "\n\n"}, 256, "年龄：\n\n"},
        {"a carriage return starts anew", {"abc\rxy"}, 256, "xy"},
        {"nothing written", {}, 256, ""},
        {"past the room, the rest is dropped", {"abc", "defg"}, 5, "abcde"},
        {"a new line after a full one", {"abcdefg", "\nxy"}, 5, "xy"},
    };
    for (const last_line_case& c : cases) {
        char kept[256];
        size_t len = 0;
        for (const std::string& w : c.writes) keep_last_line(kept, len, c.cap, w.data(), w.size());
        EXPECT_EQ(std::string(kept, len), c.kept) << c.label;
    }
}

}  // namespace
