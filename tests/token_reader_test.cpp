// The token rules of every read: what each read takes from the byte
// stream, what it leaves for the next, and what it drops.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "app/console.h"
#include "buffer_console.h"

namespace {

using namespace std::string_literals;

// Runs reads over `input`, one per letter of `ops`: i read_int, r read_real,
// w read_word into 20 bytes, s read_word into 5 bytes, t read_three_ints.
// Returns what they stored, space-separated, and "EOF" where the input ended.
std::string trace(const std::string& input, const std::string& ops, size_t chunk = 0) {
    buffer_console console;
    console.attach(input, chunk);
    std::string result;
    for (char op : ops) {
        if (!result.empty()) result += ' ';
        char buf[64];
        std::string stored;
        bool read = false;
        if (op == 'i') {
            int32_t v = 12345;
            read = read_int(v);
            stored = std::to_string(v);
        } else if (op == 'r') {
            float v = 12345;
            read = read_real(v);
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
            stored = buf;
        } else if (op == 't') {
            int32_t a = 0, b = 0, c = 0;
            read = read_three_ints(a, b, c);
            stored = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
        } else {
            char field[20];
            size_t width = op == 's' ? 5 : 20;
            read = read_word(field, width);
            stored = "[" + std::string(read ? field : "") + "]";
        }
        if (!read) {
            result += "EOF";
            break;
        }
        result += stored;
    }
    return result;
}

struct token_case {
    std::string input;
    const char* ops;
    const char* expected;
};

// The input with its bytes outside printable ASCII escaped, and a long run
// of one byte told by its length.
std::string shown(const std::string& input) {
    std::string out;
    for (size_t at = 0; at < input.size();) {
        size_t run = input.find_first_not_of(input[at], at);
        run = (run == std::string::npos ? input.size() : run) - at;
        unsigned char b = static_cast<unsigned char>(input[at]);
        char buf[32];
        if (b >= 0x20 && b <= 0x7E) {
            std::snprintf(buf, sizeof buf, "%c", b);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
        }
        if (run > 8) {
            out += std::string(buf) + "x" + std::to_string(run);
            at += run;
        } else {
            out += buf;
            ++at;
        }
    }
    return out;
}

void PrintTo(const token_case& c, std::ostream* os) {
    *os << '"' << shown(c.input) << "\" " << c.ops;
}

class TokenReader : public ::testing::TestWithParam<token_case> {};

TEST_P(TokenReader, ReadsWhatTheRulesSay) {
    const token_case& c = GetParam();
    EXPECT_EQ(trace(c.input, c.ops), c.expected) << "input: " << shown(c.input);
    // The same bytes arriving one at a time must read the same.
    EXPECT_EQ(trace(c.input, c.ops, 1), c.expected) << "byte by byte: " << shown(c.input);
}

const token_case integer_cases[] = {
    {"  \t\n\v\f\r 42", "i", "42"},
    {"007", "i", "7"},
    {"+7", "i", "7"},
    {"-0", "i", "0"},
    {"1990-5-3", "iii", "1990 -5 -3"},
    {"1990 5 3", "t", "1990,5,3"},
    {"1990\n5\n\n3", "t", "1990,5,3"},
    {"3 1", "ii", "3 1"},
    {"2147483647 -2147483648", "ii", "2147483647 -2147483648"},
    // Not an integer: the whole word goes, and the read starts again.
    {"abc 12", "i", "12"},
    {"+ 5", "i", "5"},
    {"-x 5", "i", "5"},
    {"+-5 6", "i", "6"},
    {"12abc", "ii", "12 EOF"},
    {"x12 9", "i", "9"},
    {"\x80\xA1\xA1 5", "i", "5"},
    {"1\xA1\xA1"
     "6",
     "ii", "1 EOF"},
    // Too big for 32 bits: consumed whole and dropped.
    {"2147483648 5", "i", "5"},
    {"-2147483649 6", "i", "6"},
    {"99999999999999999999999999x 3", "i", "3"},
    {"4294967297", "i", "EOF"},
    // End of input.
    {"", "i", "EOF"},
    {"   \n\n", "i", "EOF"},
    {"12", "i", "12"},
    {"+", "i", "EOF"},
    {"abc", "i", "EOF"},
    // More input than the reader's buffer holds, a number across its end
    // with its sign the last byte before it, and more than a buffer after
    // it: the console fills every byte it is offered.
    {std::string(4095, ' ') + "-123" + std::string(4100, ' ') + "7", "ii", "-123 7"},
};
INSTANTIATE_TEST_SUITE_P(Integers, TokenReader, ::testing::ValuesIn(integer_cases),
                         [](const auto& info) { return std::to_string(info.index); });

const token_case real_cases[] = {
    {"300", "r", "300"},
    {"2.5e2", "r", "250"},
    {"2.5E+2", "r", "250"},
    {"25e-1", "r", "2.5"},
    {".5", "r", "0.5"},
    {"7.", "r", "7"},
    {"-.5", "r", "-0.5"},
    {"+3.25", "r", "3.25"},
    {"123.45", "r", "123.449997"},
    {"800", "r", "800"},
    // The longest prefix of the form; the rest stays for the next read.
    {"1e x", "rw", "1 [e]"},
    {"1e+ x", "rw", "1 [e+]"},
    {"1e-x", "rw", "1 [e-x]"},
    {"1.2.3", "rr", "1.20000005 0.300000012"},
    {"0x10 5", "rr", "0 5"},
    {"2.5x3", "rw", "2.5 [x3]"},  // only e and E start an exponent
    {"5-3", "rr", "5 -3"},
    // No valid start: the word goes.
    {". 5", "r", "5"},
    {"-. 4", "r", "4"},
    {"abc 2", "r", "2"},
    {"e5 3", "r", "3"},
    {"inf 1", "r", "1"},
    {"nan 2", "r", "2"},
    {"-inf 3", "r", "3"},
    // Rounded once, to the nearest binary32, not through a double.
    {"1.0000000596046447755", "r", "1.00000012"},
    {"1.000000059604644775390625", "r", "1"},
    {"1.0000001788139343261718750", "r", "1.00000024"},
    {"3.4028235e38", "r", "3.40282347e+38"},
    {"1e-45", "r", "1.40129846e-45"},
    {"1e-50", "r", "0"},
    {"-1e-50", "r", "-0"},
    {"0.000000000000000000000000000000000000000000000000000001e54", "r", "1"},
    // Would be infinite: consumed and dropped.
    {"3.4028236e38 1", "r", "1"},
    {"1e39 2", "r", "2"},
    {"1e999999999999999999999 3", "r", "3"},
    {"-1e40 4", "r", "4"},
    {"", "r", "EOF"},
    {". .", "r", "EOF"},
    // The look-ahead of an exponent across the end of the reader's buffer.
    {std::string(4094, ' ') + "1e+5" + std::string(4100, ' ') + "2", "rr", "100000 2"},
};
INSTANTIATE_TEST_SUITE_P(Reals, TokenReader, ::testing::ValuesIn(real_cases),
                         [](const auto& info) { return std::to_string(info.index); });

const token_case word_cases[] = {
    {"abc def", "ww", "[abc] [def]"},
    {"\n\n  name\tplace", "ww", "[name] [place]"},
    {"a\xA1\xA1"
     "b",
     "w",
     "[a\xA1\xA1"
     "b]"},
    {"\xD5\xC5\xC8\xFD", "w", "[\xD5\xC5\xC8\xFD]"},
    {"1234567890123456789", "w", "[1234567890123456789]"},
    {"12345678901234567890 x", "ww", "[1234567890123456789] [x]"},
    // Cut at whole GBK characters, the rest of the word dropped.
    {"abcdef gh", "ss", "[abcd] [gh]"},
    {"a\xD5\xC5\xC8\xFD z", "ss", "[a\xD5\xC5] [z]"},
    {"ab\xD5\xC5x z", "ss", "[ab\xD5\xC5] [z]"},
    {"abc\xD5\xC5 z", "ss", "[abc] [z]"},
    {"abc\xD5 z", "ss", "[abc\xD5] [z]"},
    {"\xD5\xC5\xC8\xFD\xCB\xC4 z", "ss", "[\xD5\xC5\xC8\xFD] [z]"},
    // 0x80 and 0xFF lead no character: each is one byte, and fits alone.
    {"abc\x80x z", "ss", "[abc\x80] [z]"},
    {"abc\xFFx z", "ss", "[abc\xFF] [z]"},
    // A NUL is a token byte: after a lead byte it is the character's second
    // byte, and the two do not fit.
    {"abc\xD5\0x z"s, "ss", "[abc] [z]"},
    // A NUL at a word's start is no end of input.
    {"\0ab z"s, "ww", "[] [z]"},
    {std::string(4090, ' ') + "abcdefghij k", "ww", "[abcdefghij] [k]"},
    {"", "w", "EOF"},
    {"last", "w", "[last]"},
};
INSTANTIATE_TEST_SUITE_P(Words, TokenReader, ::testing::ValuesIn(word_cases),
                         [](const auto& info) { return std::to_string(info.index); });

// White space is exactly space, \t, \n, \v, \f and \r.  Every other byte
// belongs to a word: NUL, the other control bytes, DEL, and every byte from
// 0x80 up.
struct byte_class {
    int first, last;
    bool white;
};

const byte_class byte_classes[] = {
    {0x00, 0x08, false}, {0x09, 0x0D, true},  {0x0E, 0x1F, false}, {0x20, 0x20, true},
    {0x21, 0x7E, false}, {0x7F, 0x7F, false}, {0x80, 0xFF, false},
};

TEST(TokenReaderBytes, ExactlySixBytesAreWhiteSpace) {
    int next = 0;
    for (const byte_class& range : byte_classes) {
        ASSERT_EQ(range.first, next) << "the table skips a byte";
        for (int b = range.first; b <= range.last; ++b) {
            for (size_t chunk : {0, 1}) {
                buffer_console console;
                console.attach("a"s + static_cast<char>(b) + "b z", chunk);
                char first[20], second[20];
                std::memset(first, 'Q', sizeof first);
                std::memset(second, 'Q', sizeof second);
                EXPECT_TRUE(read_word(first, sizeof first));
                EXPECT_TRUE(read_word(second, sizeof second));
                std::string one(first, 4), two(second, 2);
                if (range.white) {
                    EXPECT_EQ(one, "a\0QQ"s) << "byte " << b;
                    EXPECT_EQ(two, "b\0"s) << "byte " << b;
                } else {
                    EXPECT_EQ(one, "a"s + static_cast<char>(b) + "b\0"s) << "byte " << b;
                    EXPECT_EQ(two, "z\0"s) << "byte " << b;
                }
            }
        }
        next = range.last + 1;
    }
    EXPECT_EQ(next, 256);
}

TEST(TokenReaderField, BytesAfterTheNulKeepWhatTheFieldHeld) {
    buffer_console console;
    console.attach("ab");
    char field[20];
    std::memset(field, 'Z', sizeof field);
    EXPECT_TRUE(read_word(field, sizeof field));
    EXPECT_EQ(std::string(field, 3), std::string("ab\0", 3));
    EXPECT_EQ(std::string(field + 3, 17), std::string(17, 'Z'));
}

TEST(TokenReaderField, ALongWordNeverWritesPastItsField) {
    buffer_console console;
    console.attach(std::string(5000, '\xD5') + " 7");
    char guarded[30];
    std::memset(guarded, 'G', sizeof guarded);
    EXPECT_TRUE(read_word(guarded, 20));
    EXPECT_EQ(std::strlen(guarded), 18u);  // nine whole characters
    EXPECT_EQ(std::string(guarded + 20, 10), std::string(10, 'G'));
    int32_t next = 0;
    EXPECT_TRUE(read_int(next));
    EXPECT_EQ(next, 7);
}

TEST(TokenReaderOutput, EverythingPrintedIsFlushedBeforeAReadWaits) {
    buffer_console console;
    console.attach("5");
    say("prompt:");
    int32_t v = 0;
    EXPECT_TRUE(read_int(v));
    EXPECT_EQ(console.out_at_read, "prompt:");
}

TEST(TokenReaderOutput, MoreThanTheOutputBufferArrivesWholeAndInOrder) {
    buffer_console console;
    console.attach("");
    std::string printed;
    for (int k = 0; k < 30; ++k) {
        std::string piece(1000, static_cast<char>('a' + k % 26));
        say_bytes(piece.data(), piece.size());
        printed += piece;
    }
    console_flush();
    EXPECT_EQ(console.out, printed);
}

TEST(TokenReaderOutput, LongTokensAcrossTheReadBuffer) {
    // A number whose digits run past any fixed read-ahead window.
    std::string digits = "0." + std::string(10000, '0') + "1e10001";
    EXPECT_EQ(trace(digits + " 1", "r"), "1");
    EXPECT_EQ(trace(std::string(10000, '0') + "42", "i"), "42");
}

TEST(TokenReaderOutput, ExponentsBeyondAMillionDigitsStayExact) {
    // Digits and exponent that cancel out far past any small bound.
    EXPECT_EQ(trace("1" + std::string(2000000, '0') + "e-2000000", "r"), "1");
    EXPECT_EQ(trace("0." + std::string(2000000, '0') + "15e2000001", "r"), "1.5");
}

}  // namespace

// At a terminal (a console on Windows as a terminal on POSIX) an error
// never follows a prompt on its line; through a pipe not a byte is added.
TEST(TokenReaderOutput, AnErrorAtATerminalStartsOnALineOfItsOwn) {
    struct error_case {
        bool terminal;
        const char* printed;
        const char* expected_out;
    };
    const error_case cases[] = {
        {true, "prompt:", "prompt:\n"},
        {true, "line\n", "line\n"},
        {false, "prompt:", "prompt:"},
    };
    for (const error_case& c : cases) {
        buffer_console console;
        if (c.terminal) {
            console.attach_as_terminal("");
        } else {
            console.attach("");
        }
        say(c.printed);
        say_error("error\n");
        say(c.printed);
        console_flush();
        EXPECT_EQ(console.out, std::string(c.expected_out) + c.printed) << c.printed;
        EXPECT_EQ(console.err, "error\n");
    }
}
