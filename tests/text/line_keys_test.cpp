// The sequences the common terminals send for the keys of a typed line,
// and the key each names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/line_keys.h"
#include "platform/text/terminal_reports.h"

namespace {

TEST(LineKeys, NameTheKeysOfEveryCommonTerminal) {
    const struct {
        std::string sequence;
        line_key key;
    } cases[] = {
        // xterm, normal and application cursor keys
        {"\x1b[A", line_key::up},
        {"\x1b[B", line_key::down},
        {"\x1b[C", line_key::right},
        {"\x1b[D", line_key::left},
        {"\x1bOA", line_key::up},
        {"\x1bOB", line_key::down},
        {"\x1bOC", line_key::right},
        {"\x1bOD", line_key::left},
        {"\x1b[H", line_key::home},
        {"\x1b[F", line_key::end},
        {"\x1bOH", line_key::home},
        {"\x1bOF", line_key::end},
        // modified: Ctrl and Alt move by words, Shift does not
        {"\x1b[1;5D", line_key::ctrl_left},
        {"\x1b[1;5C", line_key::ctrl_right},
        {"\x1b[1;3D", line_key::ctrl_left},
        {"\x1b[1;7C", line_key::ctrl_right},
        {"\x1b[1;2D", line_key::left},
        {"\x1b[1;5A", line_key::up},
        {"\x1b[1;5H", line_key::home},
        {"\x1bO5D", line_key::ctrl_left},
        // VT220 and the Linux console
        {"\x1b[1~", line_key::home},
        {"\x1b[4~", line_key::end},
        {"\x1b[2~", line_key::insert},
        {"\x1b[3~", line_key::del},
        {"\x1b[3;5~", line_key::del},
        {"\x1b[5~", line_key::page_up},
        {"\x1b[6~", line_key::page_down},
        {"\x1b[18~", line_key::f7},
        {"\x1b[19~", line_key::f8},
        {"\x1b[[A", line_key::none},  // the Linux console's F1
        // rxvt
        {"\x1b[7~", line_key::home},
        {"\x1b[8~", line_key::end},
        {"\x1bOd", line_key::ctrl_left},
        {"\x1bOc", line_key::ctrl_right},
        {"\x1bOa", line_key::up},
        {"\x1b[d", line_key::left},
        {"\x1b[c", line_key::right},
        {"\x1b[3$", line_key::del},
        {"\x1b[2^", line_key::insert},
        {"\x1b[5@", line_key::page_up},
        {"\x1b\x1b[D", line_key::ctrl_left},  // Alt-Left
        {"\x1b\x1b[A", line_key::up},
        // Alt with a letter, Esc alone
        {"\033b", line_key::alt_b},
        {"\033f", line_key::alt_f},
        {"\033d", line_key::alt_d},
        {"\033B", line_key::alt_b},
        {"\x1b", line_key::escape},
        // keys the line does not use, and what is no key
        {"\033x", line_key::none},
        {"\x1b[15~", line_key::none},  // F5
        {"\x1b[17~", line_key::none},  // F6
        {"\x1bOP", line_key::none},    // F1
        {"\x1b[2;3;4D", line_key::none},
        {"\x1b[?1;2c", line_key::none},
        {"\x1b[24;80R", line_key::none},
        {"\x1b[2;5D", line_key::none},
        {"\x1b[5D", line_key::none},
        {"\x1b[1000~", line_key::none},
        {"\x1b[", line_key::none},
        {"\x1bO", line_key::none},
        {"\x1b[1;5", line_key::none},
        {"[D", line_key::none},
        {"", line_key::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(key_of_sequence(c.sequence.data(), c.sequence.size()), c.key)
            << "sequence ESC" << c.sequence.substr(c.sequence.empty() ? 0 : 1);
    }
}

// The keys a typed line uses come out of the terminal's bytes as marks, in
// their place among the typed text, whole also when cut over two reads;
// answers, strings, mouse reports, paste marks and unused keys still go.
std::string mark(line_key key) { return std::string(1, key_mark) + char(key_byte(key)); }

// Each read as it comes; an empty one is a pause past the time an
// unfinished sequence may take, and the bytes end with one.
std::string filtered(const std::vector<std::string>& reads, bool keys_whole,
                     typed_charset charset = typed_charset::utf8) {
    report_filter filter;
    filter.keys_whole = keys_whole;
    filter.charset = charset;
    std::string typed;
    std::vector<std::string> all = reads;
    all.push_back("");
    for (const std::string& r : all) {
        std::string out(r.size() + longest_string + 3, '\0');
        size_t n = r.empty() ? sequence_timed_out(filter, &out[0])
                             : take_reports(filter, r.data(), r.size(), &out[0]);
        typed.append(out.data(), n);
    }
    return typed;
}

TEST(LineKeys, ComeOutOfTheTypedBytesAsMarks) {
    const struct {
        const char* label;
        std::vector<std::string> reads;
        std::string typed;
    } cases[] = {
        {"an arrow between letters", {"a\x1b[Db"}, "a" + mark(line_key::left) + "b"},
        {"Ctrl-Right", {"\x1b[1;5C"}, mark(line_key::ctrl_right)},
        {"SS3 Home", {"\x1bOH"}, mark(line_key::home)},
        {"Delete, then F8", {"\x1b[3~\x1b[19~"}, mark(line_key::del) + mark(line_key::f8)},
        {"Alt-Left", {"\x1b\x1b[D"}, mark(line_key::ctrl_left)},
        {"Alt-B",
         {"\x1b"
          "b"},
         mark(line_key::alt_b)},
        {"Alt-Backspace",
         {"\x1b\x7f", "\x1b\x08"},
         mark(line_key::alt_backspace) + mark(line_key::alt_backspace)},
        {"Escape alone, then a pause", {"ab\x1b", ""}, "ab" + mark(line_key::escape)},
        {"Escape, then its rest in the next read", {"\x1b", "[A"}, mark(line_key::up)},
        {"cut after its first bytes", {"\x1b[1;", "5D"}, mark(line_key::ctrl_left)},
        {"cut after its introducer", {"\x1bO", "H"}, mark(line_key::home)},
        {"a position report", {"\x1b[12;3R7"}, "7"},
        {"an unused key (F5)", {"\x1b[15~x"}, "x"},
        {"a single shift", {"\x1bNxy"}, "y"},
        {"a mouse report", {"\x1b[M !!z"}, "z"},
        {"a key inside a paste is pasted text, and goes", {"\x1b[200~a\x1b[Db\x1b[201~"}, "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filtered(c.reads, true), c.typed) << c.label;
    }
    // Without marks asked for, every key goes as before, and Alt leaves
    // the letter.
    EXPECT_EQ(filtered({"a\x1b[Db\x1b"
                        "b\x1bOH"},
                       false),
              "abb");
    EXPECT_EQ(filtered({"ab\x1b"}, false), "ab");
}

// Every Alt key the line does not use goes whole, with a pause after it
// or with the next key in the same read; a terminal's string goes only
// when it comes whole, as a terminal sends it.
TEST(LineKeys, IgnoreEveryAltKeyTheLineDoesNotUse) {
    const struct {
        const char* label;
        std::vector<std::string> reads;
        std::string typed;
        typed_charset charset = typed_charset::utf8;
    } cases[] = {
        {"Alt-x", {"\x1bx", "y"}, "y"},
        {"Alt-x and a key in one read", {"\x1bxy"}, "y"},
        {"Alt-. Alt-u Alt-t Alt-y Alt-< Alt-1 Alt-#",
         {"\x1b.\x1bu\x1bt\x1by\x1b<\x1b"
          "1\x1b#z"},
         "z"},
        {"Alt-Space", {"a\x1b ", "b"}, "ab"},
        {"Alt-Enter", {"a\x1b\r", "b"}, "ab"},
        {"Alt with a wide character", {"\x1b张", "y"}, "y"},
        {"Alt with a wide character cut over reads", {"\x1b\xe5", "\xbc\xa0y"}, "y"},
        {"Alt with a GBK character", {"\x1b\xd5\xc5y"}, "y", typed_charset::gbk},
        {"Alt-[", {"\x1b[", "", "y"}, "y"},
        {"Alt-O", {"\x1bO", "", "y"}, "y"},
        {"Alt-N", {"\x1bN", "", "y"}, "y"},
        {"Alt-]", {"\x1b]", "", "y"}, "y"},
        {"Alt-] and keys before the pause", {"\x1b]", "ab", "", "y"}, "aby"},
        {"Alt-_", {"\x1b_", "", "y"}, "y"},
        {"Alt-^", {"\x1b^", "", "y"}, "y"},
        {"Alt-Shift-P", {"\x1bP", "", "y"}, "y"},
        {"Alt-Shift-X", {"\x1bX", "", "y"}, "y"},
        {"Alt-] then Enter", {"\x1b]\r"}, "\r"},
        {"Alt-] then an arrow", {"\x1b]a\x1b[D"}, "a" + mark(line_key::left)},
        {"Alt-] then Esc", {"\x1b]a\x1b", ""}, "a" + mark(line_key::escape)},
        {"a string past the bound",
         {"\x1b]" + std::string(longest_string, 'Q') + "y"},
         std::string(longest_string, 'Q') + "y"},
        {"a terminal's string, whole", {"a\x1b]11;rgb:0/0/0\x07", "b"}, "ab"},
        {"a terminal's string ended by ST, in pieces", {"a\x1b]11;r", "gb:0\x1b", "\\b"}, "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filtered(c.reads, true, c.charset), c.typed) << c.label;
    }
}

TEST(LineKeys, MarkEveryKeyByItsOwnByte) {
    for (int k = 1; k <= static_cast<int>(line_key::escape); ++k) {
        auto key = static_cast<line_key>(k);
        unsigned char b = key_byte(key);
        EXPECT_GE(b, 0x40) << k;  // no control, no text a key map takes
        EXPECT_EQ(key_of_byte(b), key) << k;
    }
    EXPECT_EQ(key_of_byte('@'), line_key::none);
    EXPECT_EQ(key_of_byte(key_byte(line_key::escape) + 1), line_key::none);
}

}  // namespace
