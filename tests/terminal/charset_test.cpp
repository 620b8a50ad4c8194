// What the terminal's charset cannot show.  A loaded record may hold any
// bytes; those that are no GBK character reach the terminal as '?'.

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdio>

#include <string>

#include "dialogue.h"
#include "program_session.h"
#include "records.h"

namespace {

const std::string program = ENGINEERS_PROGRAM;
const std::string choice_prompt = "请输入您的选择：";

// 0xFF leads no GBK character; A1 40 is a lead and a trail byte that GBK
// gives no character, so the pair is one '?'.
TEST(LoadedRecord, BytesNoGbkCharacterShowAsQuestionMarks) {
    scratch_dir scratch;
    person p{7, "zhang", "hubei", "road-1", "13800000000", 1980, 1, 2, "300", "300.000000", 22, 5};
    std::string rec = image(p);
    put_text(rec, record::name, record::name_width,
             "a\xFF"
             "b\xA1\x40"
             "c");
    scratch.write("engineer.txt", rec);

    program_session session(program, scratch.path, stream_kind::terminal, stream_kind::terminal,
                            "C.UTF-8");
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("11\r");
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("8\r");
    ASSERT_TRUE(session.wait_for("工作年限:5")) << session.output();
    session.type("\x04");
    int status = session.finish();
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << "wait status " << status;

    const std::string screen = without_carriage_returns(session.output());
    EXPECT_NE(screen.find("\n姓名：a?b?c\n籍贯：hubei\n"), std::string::npos) << screen;
}

// `utf8` in the charset, a character at a time; one the charset lacks as
// '?', as a terminal of that charset is sent it.
std::string in_charset(const std::string& utf8, const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-8");
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::string one = utf8.substr(i, len);
        char buf[16];
        char* in = one.data();
        size_t in_left = one.size(), out_left = sizeof buf;
        char* o = buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        bool ok = iconv(cd, &in, &in_left, &o, &out_left) != static_cast<size_t>(-1);
        out += ok ? std::string(buf, sizeof buf - out_left) : "?";
        i += len;
    }
    iconv_close(cd);
    return out;
}

// Bytes from outside, a loaded field and a planted file's name, reach the
// terminal as whole characters of its charset: 0x9B (the 8-bit CSI) not
// before a trail byte, ESC, a lead byte at the end, show as '?', while
// 0x9B 0x40 is a character of GBK and 0x80 its euro sign.
TEST(LoadedRecord, FieldsAndNamesReachEveryCharsetAsWholeCharacters) {
    struct charset_case {
        const char* locale;
        const char* charset;
    };
    const charset_case cases[] = {
        {"C.UTF-8", "UTF-8"},
        {"zh_CN.GBK", "GBK"},
        {"zh_CN.GB18030", "GB18030"},
        {"zh_TW.BIG5", "BIG5"},
    };
    for (const charset_case& c : cases) {
        SCOPED_TRACE(c.locale);
        if (std::setlocale(LC_CTYPE, c.locale) == nullptr) {
            std::printf("skipped: the locale %s is not installed (.ci/terminal.sh makes it)\n",
                        c.locale);
            continue;
        }
        std::setlocale(LC_CTYPE, "C");
        scratch_dir scratch;
        person p{7,     "zhang",      "hubei", "road-1", "13800000000", 1980, 1, 2,
                 "300", "300.000000", 22,      5};
        std::string rec = image(p);
        put_text(rec, record::name, record::name_width,
                 "a\x9B"
                 "31m\x80"
                 "b\x1B[2J\x9B\x40"
                 "c\xD5");
        scratch.write("engineer.txt", rec);
        scratch.write(
            "engineer.txt.save\x9B"
            "31m\x1B[2J\xD5",
            rec);

        program_session session(program, scratch.path, stream_kind::terminal, stream_kind::terminal,
                                c.locale);
        ASSERT_TRUE(session.wait_for(in_charset(choice_prompt, c.charset))) << session.output();
        session.type("11\r");
        ASSERT_TRUE(session.wait_for(in_charset(choice_prompt, c.charset))) << session.output();
        session.type("8\r");
        ASSERT_TRUE(session.wait_for(in_charset("工作年限:5", c.charset))) << session.output();
        session.type("\x04");
        session.finish();

        const std::string screen = without_carriage_returns(session.output());
        EXPECT_NE(screen.find(in_charset("\n姓名：a?31m€b?[2J汙c?\n", c.charset)),
                  std::string::npos)
            << screen;
        EXPECT_NE(screen.find(in_charset("发现 engineer.txt.save?31m?[2J?（", c.charset)),
                  std::string::npos)
            << screen;
    }
}

// The kernel's line editing erases a byte, not a character: at a GBK
// terminal 张三 and one Backspace reach the program as D5 C5 C8.  The
// name saved is 张, never 张 and half of 三.
TEST(TypedAtAGbkTerminal, OneBackspaceLeavesNoHalfCharacter) {
    const char* gbk_locale = "zh_CN.GBK";
    if (std::setlocale(LC_CTYPE, gbk_locale) == nullptr) {
        GTEST_SKIP() << "the locale " << gbk_locale
                     << " is not installed (.ci/terminal.sh makes it)";
    }
    std::setlocale(LC_CTYPE, "C");
    scratch_dir scratch;
    program_session session(program, scratch.path, stream_kind::terminal, stream_kind::terminal,
                            gbk_locale);
    session.type(
        "1\r7\r\xD5\xC5\xC8\xFD\x7F\rhubei\rroad-1\r13800000000\r1980 1 2\r300\r22\r5\r6\r0\r");
    int status = session.finish();
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "wait status " << status;

    const std::string rec = record_of(scratch.read("engineer.txt"), 0);
    EXPECT_EQ(rec.substr(record::name, 3), std::string("\xD5\xC5\0", 3));
    EXPECT_EQ(rec.substr(record::native_place, 6), std::string("hubei\0", 6));
}

}  // namespace
