// The platform's plain functions, in-process: the Windows console's text
// conversions (with this system's converter standing in for the code page
// functions), the charset a terminal's locale asks for, and the write loop.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "platform/text/console_text.h"
#include "platform/posix/write_fully.h"
#include "platform/text/terminal_charset.h"
#include "platform/text/terminal_reports.h"
#include "platform/text/half_characters.h"
#include "platform/posix/iconv_text.h"

namespace {

size_t convert(const char* from, const char* to, const char* in, size_t n, char* out, size_t cap) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char* i = const_cast<char*>(in);
    char* o = out;
    size_t in_left = n, out_left = cap;
    size_t r = iconv(cd, &i, &in_left, &o, &out_left);
    iconv_close(cd);
    return r == static_cast<size_t>(-1) || in_left != 0 ? 0 : cap - out_left;
}

size_t gbk_to_utf16_here(const char* c, size_t n, char16_t* out) {
    unsigned char bytes[4];
    size_t got = convert("GBK", "UTF-16LE", c, n, reinterpret_cast<char*>(bytes), sizeof bytes);
    for (size_t k = 0; k < got / 2; ++k)
        out[k] = static_cast<char16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
    return got / 2;
}

size_t utf16_to_gbk_here(char16_t u, char* out) {
    const char bytes[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return convert("UTF-16LE", "GBK", bytes, 2, out, 2);
}

// GBK text as the console shows it, a character at a time as the
// console's writer cuts it.
std::u16string widen(const std::string& gbk, bool pad) {
    std::u16string shown;
    for (size_t i = 0; i < gbk.size();) {
        unsigned char c = static_cast<unsigned char>(gbk[i]);
        unsigned char t = i + 1 < gbk.size() ? static_cast<unsigned char>(gbk[i + 1]) : 0;
        size_t n = c >= 0x81 && c <= 0xFE && t >= 0x40 && t <= 0xFE && t != 0x7F ? 2 : 1;
        char16_t units[3];
        shown.append(units, widen_gbk_char(gbk.data() + i, n, pad, gbk_to_utf16_here, units));
        i += n;
    }
    return shown;
}

struct widen_case {
    std::string gbk;
    bool pad;
    std::u16string shown;
};

TEST(WindowsConsoleText, ShowsGbkAsUtf16WithFillersWhereAsked) {
    const widen_case cases[] = {
        {"A 1\n", true, u"A 1\n"},
        {"\xD5\xC5\xC8\xFD", true, u"张三"},  // wide: no filler
        {"\xA9\xA5\xA9\xB7", true, u"━━┓ "},  // a heavy arm, then none
        {"\xA9\xA5\xA9\xB7", false, u"━┓"},   // the console lays out GBK itself
        {"\xA1\xEC\xA1\xFB", true, u"§ ← "},
        {"\xA6\xE0", true, u"︵"},  // a vertical form: wide
        {"\xFF"
         "a",
         true, u"?a"},           // no GBK character
        {"\x81 ", true, u"? "},  // a lead byte without its trail
    };
    for (const widen_case& c : cases) {
        EXPECT_EQ(widen(c.gbk, c.pad), c.shown) << c.gbk;
    }
}

std::string narrow(const std::u16string& typed, typed_units& held) {
    std::string gbk;
    for (char16_t u : typed) {
        char bytes[3];
        gbk.append(bytes, narrow_typed_unit(held, u, utf16_to_gbk_here, bytes));
    }
    return gbk;
}

struct narrow_case {
    const char* label;
    std::u16string typed;
    std::string gbk;
};

TEST(WindowsConsoleText, TypedUtf16BecomesGbkAndWhatGbkLacksOneQuestionMark) {
    const narrow_case cases[] = {
        {"chinese", u"张三 7", "\xD5\xC5\xC8\xFD 7"},
        {"full-width punctuation", u"！，", "\xA3\xA1\xA3\xAC"},  // as an input method types it
        {"pinyin", u"é", "\xA8\xA6"},
        {"surrogate pair", u"李😀四", "\xC0\xEE?\xCB\xC4"},
        {"two pairs", u"😀😀", "??"},
        {"lone high half", {0xD83D, u'x'}, "?x"},
        {"lone low half", {0xDE00, u'y'}, "?y"},
        {"high after high", {0xD83D, 0xD83D, 0xDE00}, "??"},
        {"hangul", u"한a", "?a"},
        {"no look-alike", u"À", "?"},
    };
    for (const narrow_case& c : cases) {
        typed_units held;
        EXPECT_EQ(narrow(c.typed, held), c.gbk) << c.label;
    }
    // A high half at the end of one console read waits for its low half.
    typed_units held;
    EXPECT_EQ(narrow({0xD83D}, held), "");
    EXPECT_EQ(narrow({0xDE00, u'z'}, held), "?z");
}

// Every unit from the surrogates up, followed by a low half: a high half
// pairs with it into one '?', a low half is a '?' of its own, and any other
// unit is converted (from U+E000 on, the full-width forms among them).
TEST(WindowsConsoleText, EveryUnitFromTheSurrogatesUpFollowsThePairRule) {
    for (char32_t u = 0xD800; u <= 0xFFFF; ++u) {
        char16_t unit = static_cast<char16_t>(u);
        std::string want;
        if (u <= 0xDBFF) {
            want = "?";
        } else if (u <= 0xDFFF) {
            want = "??";
        } else {
            char bytes[2];
            size_t n = utf16_to_gbk_here(unit, bytes);
            want = (n == 0 ? std::string("?") : std::string(bytes, n)) + "?";
        }
        typed_units held;
        ASSERT_EQ(narrow({unit, 0xDC00}, held), want)
            << "U+" << std::hex << static_cast<uint32_t>(u);
    }
}

TEST(TerminalCharset, ConvertsForEveryCharsetButGbkItself) {
    const std::pair<const char*, const char*> cases[] = {
        {"GBK", nullptr},
        {"GB2312", "GB2312"},
        {"GB18030", "GB18030"},
        {"CP936", nullptr},
        {"EUC-CN", "EUC-CN"},
        {"BIG5", "BIG5"},
        {"BIG5-HKSCS", "BIG5-HKSCS"},
        {"UTF-8", "UTF-8"},
        {"ISO-8859-1", "ISO-8859-1"},
        {"ANSI_X3.4-1968", "UTF-8"},  // the plain C locale
    };
    for (const auto& [codeset, charset] : cases) {
        const char* got = terminal_charset(codeset);
        EXPECT_EQ(std::string(got ? got : "(none)"), std::string(charset ? charset : "(none)"))
            << codeset;
    }
    EXPECT_TRUE(is_utf8_charset("UTF-8"));
    EXPECT_FALSE(is_utf8_charset("BIG5"));
    for (const char* codeset :
         {"GBK", "GB2312", "GB18030", "CP936", "EUC-CN", "BIG5", "BIG5-HKSCS"}) {
        EXPECT_TRUE(is_double_byte_charset(codeset)) << codeset;
    }
    for (const char* codeset : {"UTF-8", "ISO-8859-1", "ANSI_X3.4-1968", "EUC-JP"}) {
        EXPECT_FALSE(is_double_byte_charset(codeset)) << codeset;
    }
}

// One Backspace over a two-byte character at a GBK terminal leaves its
// lead byte before the line end (张三 is D5C5 C8FD).
struct half_case {
    const char* label;
    std::string typed;
    bool at_line_start;
    std::string kept;
};

TEST(TypedLines, LoseTheLeadByteLeftBeforeTheirEnd) {
    const half_case cases[] = {
        {"one Backspace after the second character", "\xD5\xC5\xC8\n", true, "\xD5\xC5\n"},
        {"whole characters", "\xD5\xC5\xC8\xFD\n", true, "\xD5\xC5\xC8\xFD\n"},
        {"a trail byte that is a lead byte's value", "\xB0\xA1\n", true, "\xB0\xA1\n"},
        {"the lone byte alone on its line", "\xC8\n", true, "\n"},
        {"a half character in each of two lines", "a\xD5\n\xB0\xA1\xC8\n", true, "a\n\xB0\xA1\n"},
        {"a trail byte first, its lead in the last read", "\xC8\n", false, "\xC8\n"},
        {"known again after the first line end", "\xC5\xC8\nx\xD5\n", false, "\xC5\xC8\nx\n"},
        {"a line not ended yet", "\xD5\xC5\xC8", true, "\xD5\xC5\xC8"},
        {"ASCII untouched", "abc 12\n", true, "abc 12\n"},
    };
    for (const half_case& c : cases) {
        std::string bytes = c.typed;
        size_t n = drop_half_characters(&bytes[0], bytes.size(), c.at_line_start);
        EXPECT_EQ(bytes.substr(0, n), c.kept) << c.label;
    }
}

// A descriptor that takes at most three bytes a call, after a scripted
// list of failures.
struct fake_descriptor {
    std::vector<int> failures;  // errno of each failing call, in order
    std::string written;
    int calls = 0;
};
fake_descriptor fake;

ssize_t fake_write(int, const void* p, size_t n) {
    if (++fake.calls > 100) return 0;  // a loop that never gives up
    if (!fake.failures.empty()) {
        errno = fake.failures.front();
        fake.failures.erase(fake.failures.begin());
        return -1;
    }
    size_t take = n < 3 ? n : 3;
    fake.written.append(static_cast<const char*>(p), take);
    return static_cast<ssize_t>(take);
}

TEST(WriteLoop, GoesOnThroughInterruptionsAndShortWritesAndStopsOnErrors) {
    struct {
        std::vector<int> failures;
        bool done;
        const char* written;
    } cases[] = {
        {{}, true, "0123456789"},
        {{EINTR, EINTR}, true, "0123456789"},
        {{EAGAIN}, false, ""},
        {{EIO, EINTR}, false, ""},
    };
    for (const auto& c : cases) {
        fake = fake_descriptor{c.failures, "", 0};
        EXPECT_EQ(write_fully_with(fake_write, 1, "0123456789", 10), c.done) << c.failures.size();
        EXPECT_EQ(fake.written, c.written);
        EXPECT_LE(fake.calls, 6);
    }
}

// Typed UTF-8 converted into a buffer of every small size that holds a
// GBK character: each call fills
// at most the room offered, exactly as much as offered and no more (the
// buffer ends where the sanitizers watch), and nothing is lost between the
// calls.
TEST(TypedInput, ConvertsIntoAnyRoomWithoutWritingPastIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"张三", "\xD5\xC5\xC8\xFD"},
        {"a\xFF"
         "b",
         "a?b"},
        {"张\xFF\xFF\xFF", "\xD5\xC5???"},  // bad bytes after a full buffer
        {"\x80\xBF"
         "a",
         "??a"},  // stray continuation bytes
        {"\xC0\xAF"
         "赵",
         "??\xD5\xD4"},  // an overlong form
        {"李😀四", "\xC0\xEE?\xCB\xC4"},
        {"\xE5\xBC"
         "\n",
         "?\n"},              // a character cut by Enter
        {"©\u00A0½", "???"},  // lacking in GBK: two bytes each, led by C2
    };
    iconv_t cd = iconv_open("GBK", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (const auto& [typed, gbk] : cases) {
        for (size_t cap = 2; cap <= 5; ++cap) {
            char raw[64];
            size_t raw_len = typed.size();
            typed.copy(raw, raw_len);
            std::string got;
            for (int calls = 0; raw_len > 0 && calls < 64; ++calls) {
                std::unique_ptr<char[]> room(new char[cap]);
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                size_t n = convert_typed(cd, raw, raw_len, room.get(), cap);
                ASSERT_LE(n, cap);
                got.append(room.get(), n);
                if (n == 0) break;  // an incomplete character waits
            }
            EXPECT_EQ(got, gbk) << typed << " into " << cap;
        }
    }
    iconv_close(cd);
}

// The console hands its output over in whole GBK characters, also when its
// buffer fills between a lead byte and its trail.
std::vector<std::string> handed_over;
void keep_write(void*, const char* bytes, size_t n) { handed_over.emplace_back(bytes, n); }
size_t no_input(void*, char*, size_t) { return 0; }

TEST(ConsoleOutput, HandsOverWholeCharactersOnly) {
    for (size_t ascii : {8190u, 8191u, 8192u, 16383u}) {
        handed_over.clear();
        console_attach(console_io{no_input, keep_write, nullptr, nullptr, nullptr, nullptr});
        std::string text = std::string(ascii, 'a') + "\xD5\xC5\xC8\xFD" + "\xA9\xA5";
        say_bytes(text.data(), text.size());
        console_flush();
        std::string all;
        for (const std::string& piece : handed_over) {
            size_t i = 0;
            while (i < piece.size()) {
                unsigned char c = static_cast<unsigned char>(piece[i]);
                ASSERT_FALSE(c >= 0x81 && i + 1 == piece.size())
                    << "a lead byte cut off after " << all.size() + i;
                i += c >= 0x81 ? 2 : 1;
            }
            all += piece;
        }
        EXPECT_EQ(all, text);
    }
}

// The terminal's answers taken out of typed bytes that arrive in pieces of
// every size: what is left is the typed text, in order.
struct report_case {
    const char* label;
    std::string arriving;
    std::string typed;
    int column;
};

TEST(TerminalReports, AreTakenOutWhereverTheyComeAndHoweverCut) {
    const report_case cases[] = {
        {"alone", "\x1b[7;2R", "", 2},
        {"among keys", "8\x1b[12;3R1\n", "81\n", 3},
        {"row holding nines", "\x1b[99;19R", "", 19},
        {"row only", "\x1b[5R8\n", "8\n", 0},
        {"another report", "\x1b[?1;2c8\n", "8\n", 0},
        {"the first position counts", "\x1b[1;3R\x1b[1;9R", "", 3},
        {"a typed Escape", "\x1b\x1b[1;2Ra\n", "a\n", 2},
        {"an arrow key", "\x1b[A1\n", "1\n", 0},
        {"a started report that is none", "\x1b[12;x", "", 0},
        {"an arrow key, then digits", "\x1b[A12\n", "12\n", 0},
        {"an arrow key in the application mode", "\x1bOB7", "7", 0},
        {"a function key", "\x1b[15~8", "8", 0},
        {"Ctrl and an arrow", "\x1b[1;5C9", "9", 0},
        {"a paste marked", "\x1b[200~ab\x1b[201~\n", "ab\n", 0},
        {"a report of row 10", "8\x1b[10;3R\n", "8\n", 3},
        {"a secondary device report", "\x1b[>1;2c8", "8", 0},
        {"Escape alone, then a key", "\x1bx", "x", 0},
        {"Escape, then Enter", "\x1b\n", "\n", 0},
        {"a sequence broken by Enter", "\x1b[12\n", "\n", 0},
        {"a sequence broken by a character", "\x1b[1张", "张", 0},
        {"longer than what is held", "\x1b[" + std::string(40, '1') + ";5R8", "8", 0},
    };
    for (const report_case& c : cases) {
        for (size_t piece = 1; piece <= c.arriving.size(); ++piece) {
            report_filter filter;
            std::string typed;
            for (size_t at = 0; at < c.arriving.size(); at += piece) {
                std::string part = c.arriving.substr(at, piece);
                char out[64];
                typed.append(out, take_reports(filter, part.data(), part.size(), out));
            }
            EXPECT_EQ(typed, c.typed) << c.label << ", in pieces of " << piece;
            EXPECT_EQ(filter.column, c.column) << c.label << ", in pieces of " << piece;
        }
    }
}

// Every kind of sequence glued between two keys, in each charset where
// its form differs: only the keys are left, however the bytes are cut.
struct sequence_case {
    const char* label;
    typed_charset charset;
    std::string arriving;
    std::string typed;
};

TEST(TerminalReports, TakeOutEverySequenceKindWhole) {
    const typed_charset utf8 = typed_charset::utf8, gbk = typed_charset::gbk,
                        gb18030 = typed_charset::gb18030, big5 = typed_charset::big5,
                        latin = typed_charset::single_byte;
    const std::string long_osc = "\x1b]52;c;" + std::string(longest_string - 20, 'Q') + "\x07";
    const sequence_case cases[] = {
        {"intermediates before the final", utf8, "a\x1b[1 qb", "ab"},
        {"a private prefix", utf8, "a\x1b[?2004;1$yb", "ab"},
        {"rxvt's shifted Delete", utf8, "a\x1b[3$b", "ab"},
        {"rxvt's shifted F11", utf8, "a\x1b[23$b", "ab"},
        {"rxvt's Ctrl and Ctrl-Shift", utf8, "a\x1b[3^\x1b[3@b", "ab"},
        {"the Linux console's F1 and F5", utf8, "a\x1b[[A\x1b[[Eb", "ab"},
        {"SS3 with a modifier", utf8, "a\x1bO5Pb", "ab"},
        {"SS2", utf8, "a\x1bNxb", "ab"},
        {"an OSC answer ended by BEL", utf8,
         "a\x1b]11;rgb:0000/0000/0000\x07"
         "b",
         "ab"},
        {"an OSC answer ended by ST", utf8, "a\x1b]11;rgb:ffff/ffff/ffff\x1b\\b", "ab"},
        {"a DCS answer", utf8, "a\x1bP1$r0m\x1b\\b", "ab"},
        {"SOS, PM and APC", utf8, "a\x1bXx\x1b\\\x1b^y\x1b\\\x1b_z\x1b\\b", "ab"},
        {"a long string within the bound", utf8, "a" + long_osc + "b", "ab"},
        {"a string past the bound is typed", utf8,
         "a\x1b]" + std::string(longest_string, 'Q') + "xyz", "axyz"},
        {"a string broken off by CAN", utf8,
         "a\x1b]0;t\x18"
         "b",
         "ab"},
        {"a string broken off by SUB", utf8,
         "a\x1b_t\x1a"
         "b",
         "ab"},
        {"a string ended by another sequence", utf8, "a\x1b]0;t\x1b[Ab", "ab"},
        {"8-bit CSI in UTF-8", utf8,
         "a\xc2\x9b"
         "Ab",
         "ab"},
        {"8-bit OSC and ST in UTF-8", utf8,
         "a\xc2\x9d"
         "0;t\xc2\x9c"
         "b",
         "ab"},
        {"8-bit SS3 in UTF-8", utf8, "a\xc2\x8fPb", "ab"},
        {"another C1 control in UTF-8 goes alone", utf8,
         "a\xc2\x85"
         "b",
         "ab"},
        {"U+00A0 stays", utf8,
         "a\xc2\xa0"
         "b",
         "a\xc2\xa0"
         "b"},
        {"a lone 0xC2 before a key stays", utf8,
         "a\xc2"
         "b",
         "a\xc2"
         "b"},
        {"a lone 0xC2 before Escape", utf8, "a\xc2\x1b[Ab",
         "a\xc2"
         "b"},
        {"8-bit CSI in a single-byte charset", latin,
         "a\x9b"
         "Ab\xe9",
         "ab\xe9"},
        {"0x80 where GBK starts a character", gbk, "a\x80\xd5\xc5", "a\xd5\xc5"},
        {"0x80 and 0x9B as GBK trail bytes", gbk,
         "\xd5\x80\x81\x9b"
         "A",
         "\xd5\x80\x81\x9b"
         "A"},
        {"a sequence cuts a GBK character short", gbk,
         "\xd5\x1b[A\x80"
         "b",
         "\xd5"
         "b"},
        {"0x9B as a GB18030 lead byte", gb18030, "\x9b\x41\x81\x30\x81\x30",
         "\x9b\x41\x81\x30\x81\x30"},
        {"0x80 between GB18030 characters", gb18030,
         "\x81\x30\x81\x30\x80"
         "b",
         "\x81\x30\x81\x30"
         "b"},
        {"0x9B as a BIG5 trail byte", big5,
         "\xa4\x9b"
         "A",
         "\xa4\x9b"
         "A"},
        {"an X10 mouse report", utf8, "a\x1b[M !!b", "ab"},
        {"an X10 report of high coordinates", latin,
         "a\x1b[M\x23\xff\xe0"
         "b",
         "ab"},
        {"an SGR mouse report", utf8, "a\x1b[<0;12;5Mb\x1b[<0;12;5m", "ab"},
        {"a paste's text stays, its marks go", utf8, "\x1b[200~x y\x1b[201~z", "x yz"},
        {"in a paste, C1 is pasted text", utf8,
         "\x1b[200~x\xc2\x9fy\x1b[201~\xc2\x9f"
         "z",
         "x\xc2\x9fy"},
        {"Delete line is no mouse report when parameters come", utf8, "a\x1b[2Mbcd", "abcd"},
    };
    for (const sequence_case& c : cases) {
        for (size_t piece = 1; piece <= c.arriving.size(); ++piece) {
            report_filter filter;
            filter.charset = c.charset;
            std::string typed;
            for (size_t at = 0; at < c.arriving.size(); at += piece) {
                std::string part = c.arriving.substr(at, piece);
                std::string out(part.size() + 1, '\0');
                typed.append(out.data(), take_reports(filter, part.data(), part.size(), &out[0]));
            }
            EXPECT_EQ(typed, c.typed) << c.label << ", in pieces of " << piece;
            EXPECT_FALSE(filter.answered) << c.label;
        }
    }
}

}  // namespace
