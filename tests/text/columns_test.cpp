// Which characters need a second column on a terminal that shows them in
// one, and what fills it.

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <cwchar>
#include <string>

#include "platform/text/columns.h"

namespace {

struct filler_case {
    char32_t shown;
    char32_t filler;
};

TEST(SecondColumn, FillsWhatATerminalShowsNarrow) {
    const filler_case cases[] = {
        {U'中', 0},  {U'：', 0},  {U'！', 0},  {U'　', 0},  {U'가', 0},  // wide already
        {U'\uF92C', 0}, {U'\uFA29', 0}, {U'\uFE30', 0}, {U'\uFE4F', 0},  // GBK's compatibility and vertical forms
        {U'━', U'━'}, {U'┏', U'━'}, {U'┗', U'━'}, {U'┳', U'━'},          // heavy, reaching right
        {U'─', U'─'}, {U'┌', U'─'}, {U'┼', U'─'},                        // light, reaching right
        {U'┓', U' '}, {U'┛', U' '}, {U'┃', U' '}, {U'│', U' '},          // nothing to their right
        {U'■', U' '}, {U'§', U' '}, {U'↗', U' '}, {U'α', U' '}, {U'Я', U' '},
    };
    for (const filler_case& c : cases) {
        EXPECT_EQ(second_column_filler(c.shown), c.filler) << "U+" << std::hex << static_cast<uint32_t>(c.shown);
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
    return out_bytes[0] | out_bytes[1] << 8 | out_bytes[2] << 16 | static_cast<char32_t>(out_bytes[3]) << 24;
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
        EXPECT_EQ(second_column_filler(piece), want) << "A9" << std::hex << trail << " U+" << static_cast<uint32_t>(piece);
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
            char32_t cp = decode_gbk(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            if (cp == 0) continue;
            ++characters;
            int columns = wcwidth(static_cast<wchar_t>(cp));
            char32_t filler = second_column_filler(cp);
            EXPECT_EQ(filler != 0, columns == 1) << std::hex << lead << trail << " U+" << static_cast<uint32_t>(cp);
            if (cp < 0x2500 || cp > 0x254B) {
                EXPECT_TRUE(filler == 0 || filler == U' ') << std::hex << lead << trail;
            }
        }
    }
    uselocale(old);
    freelocale(utf8_locale);
    EXPECT_GT(characters, 21000) << "the converter knows too few GBK characters";
}

}  // namespace
