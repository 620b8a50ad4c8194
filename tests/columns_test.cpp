// Which characters need a second column on a terminal that shows them in
// one, and what fills it.

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/columns.h"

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

}  // namespace
