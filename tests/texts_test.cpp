// Each text's GBK bytes must be the readable text beside it, converted by
// the C library rather than by whoever last edited the table.

#include <gtest/gtest.h>

#include <string>

#include "gbk.h"

namespace {

struct entry {
    const char* name;
    const char* readable;
    std::string bytes;
};

const entry table[] = {
#define TEXT(name, readable, gbk) {#name, readable, std::string(gbk, sizeof(gbk) - 1)},
#include "app/texts.def"
#undef TEXT
};

TEST(Texts, GbkBytesAreTheReadableText) {
    for (const entry& e : table) {
        EXPECT_EQ(e.bytes, gbk(e.readable)) << e.name;
    }
}

TEST(Texts, MenuLinesHaveTheirWidths) {
    int lines = 0;
    for (const entry& e : table) {
        std::string name = e.name;
        if (name.rfind("menu_line_", 0) != 0) continue;
        ++lines;
        EXPECT_EQ(e.bytes.size(), name == "menu_line_22" ? 55u : 54u) << name;
    }
    EXPECT_EQ(lines, 22);
}

std::string bytes_of(const std::string& name) {
    for (const entry& e : table) {
        if (e.name == name) return e.bytes;
    }
    ADD_FAILURE() << "no text " << name;
    return {};
}

TEST(Texts, RawGbkOfTheLabels) {
    EXPECT_EQ(bytes_of("name_prompt"), "\xD0\xD5\xC3\xFB\xA3\xBA");
    EXPECT_EQ(bytes_of("birth_prompt"), "\xB3\xF6\xC9\xFA\xC4\xEA\xD4\xC2:");
    EXPECT_EQ(bytes_of("line_break"), "\n");
}

}  // namespace
