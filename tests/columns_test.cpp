// Which characters need a second column on a terminal that shows them in
// one, and what fills it.

#include <gtest/gtest.h>

#include "platform/columns.h"

namespace {

struct filler_case {
    char32_t shown;
    char32_t filler;
};

TEST(SecondColumn, FillsWhatATerminalShowsNarrow) {
    const filler_case cases[] = {
        {U'中', 0},  {U'：', 0},  {U'！', 0},  {U'　', 0},  {U'가', 0},  // wide already
        {U'━', U'━'}, {U'┏', U'━'}, {U'┗', U'━'}, {U'┳', U'━'},          // heavy, reaching right
        {U'─', U'─'}, {U'┌', U'─'}, {U'┼', U'─'},                        // light, reaching right
        {U'┓', U' '}, {U'┛', U' '}, {U'┃', U' '}, {U'│', U' '},          // nothing to their right
        {U'■', U' '}, {U'§', U' '}, {U'↗', U' '}, {U'α', U' '}, {U'Я', U' '},
    };
    for (const filler_case& c : cases) {
        EXPECT_EQ(second_column_filler(c.shown), c.filler) << "U+" << std::hex << static_cast<uint32_t>(c.shown);
    }
}

}  // namespace
