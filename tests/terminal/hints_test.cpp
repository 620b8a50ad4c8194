// What a person at a terminal is told beyond the program's fixed texts: a
// word answer with blanks keeps to its field, a position out of range gets
// the range, a file that failed gets its reason.  Each case also runs with
// both streams piped, where none of it may show.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dialogue.h"
#include "program_session.h"
#include "records.h"
#include "text_search.h"

namespace {

const std::string program = ENGINEERS_PROGRAM;
const std::string choice_prompt = "请输入您的选择：";

enum class found { nothing, two_records, folder };

struct hint_case {
    const char* label;
    found in_place;  // what stands under the name "engineer.txt" at the start
    std::vector<std::pair<std::string, std::string>> dialogue;  // prompt awaited, line typed
    std::vector<std::string> shown;                             // UTF-8, in this order
    std::string hint;                                           // the hint's text
    size_t times;                                               // how often it shows
    std::string address = "";  // the first record's address once saved, if it is
};

void PrintTo(const hint_case& c, std::ostream* os) { *os << c.label; }

const std::string word_hint = "已取「浦东新区」：一项资料中不能有空格，本行其余的部分未用。\n";
const std::string range_hint = "请输入1-2之间的数字：";

// The add dialogue from the address on, the record saved and listed.
std::vector<std::pair<std::string, std::string>> add_with_address(
    const std::string& typed_address) {
    return {{choice_prompt, "1"},
            {"编号:", "7"},
            {"姓名：", "zs"},
            {"籍贯：", "bj"},
            {"地址：", typed_address},
            {"电话：", "123"},
            {"出生年月:", "1990 5 3"},
            {"基本工资:", "300"},
            {"月有效工作日天数:", "22"},
            {"工作年限:", "5"},
            {choice_prompt, "6"},
            {choice_prompt, "8"}};
}

const hint_case cases[] = {
    {"WordWithBlanksKeepsToItsField",
     found::nothing,
     add_with_address("浦东新区 世纪大道 100号"),
     {"地址：浦东新区 世纪大道 100号\n" + word_hint + "\n电话：", "地址：浦东新区\n电话：123\n"},
     "已取",
     1,
     "浦东新区"},
    {"WordWithTrailingBlanksNeedsNoHint",
     found::nothing,
     add_with_address("浦东新区   "),
     {"地址：浦东新区\n电话：123\n"},
     "已取",
     0,
     "浦东新区"},
    {"WordsTypedAheadAtAnEarlierQuestionAreKept",
     found::nothing,
     {{choice_prompt, "1"},
      {"编号:", "7 zs bj 浦东新区 123"},
      {"出生年月:", "1990 5 3"},
      {"基本工资:", "300"},
      {"月有效工作日天数:", "22"},
      {"工作年限:", "5"},
      {choice_prompt, "6"},
      {choice_prompt, "8"}},
     {"籍贯：bj\n地址：浦东新区\n电话：123\n"},
     "已取",
     0,
     "浦东新区"},
    {"PositionOutOfRangeGetsTheRangeOnceALine",
     found::two_records,
     {{choice_prompt, "11"},
      {choice_prompt, "2"},
      {"(1-2):", "5"},
      {range_hint, ""},  // an empty line is no new line without an answer
      {"", "0 7"},
      {range_hint, "1"}},
     {"(1-2):\n5\n" + range_hint + "\n0 7\n" + range_hint +
      "1\n第1位软件测试工程师资料信息已被删除！"},
     range_hint,
     2},
    {"PositionInRangeOnTheLineNeedsNoHint",
     found::two_records,
     {{choice_prompt, "11"},
      {choice_prompt, "5"},
      {"(1-2):", "0 2"},
      {"月效益:", "200"},
      {"月保险金:", "30"}},
     {"(1-2):\n0 2\n请输入软件测试工程师资料信息："},
     range_hint,
     0},
    {"FailedSaveTellsWhy",
     found::folder,
     {{choice_prompt, "6"}},
     {"不能打开文件，请按任意键结束！\nengineer.txt：这个名字下是一个文件夹\n"},
     "engineer.txt：",
     1},
    {"FailedLoadTellsWhy",
     found::nothing,
     {{choice_prompt, "11"}},
     {"文件打不开！\nengineer.txt：文件不存在\n"},
     "engineer.txt：",
     1},
};

std::string two_records() {
    return image(person{7, "张三", "北京", "长安街", "123", 1990, 5, 6, "5000", "5000.000000", 22,
                        3}) +
           image(person{9, "李四", "上海", "南京路", "456", 1991, 6, 7, "4000", "4000.000000", 21,
                        2});
}

class Hints : public ::testing::TestWithParam<hint_case> {
protected:
    void SetUp() override {
        if (GetParam().in_place == found::two_records) scratch.write("engineer.txt", two_records());
        if (GetParam().in_place == found::folder) {
            ASSERT_EQ(mkdir(scratch.file("engineer.txt").c_str(), 0755), 0);
        }
    }

    // The address in the first record of the data file, up to its NUL.
    std::string saved_address() const {
        std::string data = scratch.read("engineer.txt");
        if (data.size() < record::size) return "<no record saved>";
        return utf8(
            data.substr(record::address, data.find('\0', record::address) - record::address));
    }

    scratch_dir scratch;
};

TEST_P(Hints, AtATerminal) {
    const hint_case& c = GetParam();
    program_session session(program, scratch.path, stream_kind::terminal, stream_kind::terminal);
    for (const auto& [prompt, typed] : c.dialogue) {
        ASSERT_TRUE(session.wait_for(prompt)) << session.output();
        session.type(typed + "\r");
    }
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("\x04");
    EXPECT_NE(session.finish(), -1);
    const std::string shown = without_carriage_returns(session.output());
    size_t at = 0;
    for (const std::string& part : c.shown) {
        at = shown.find(part, at);
        ASSERT_NE(at, std::string::npos) << "not shown in order: " << part << "\n" << shown;
    }
    EXPECT_EQ(count_of(shown, c.hint), c.times) << shown;
    if (!c.address.empty()) {
        EXPECT_EQ(saved_address(), c.address);
    }
}

// Through pipes the same lines are words one by one, as ever, and nothing
// but the fixed texts reaches standard output.
TEST_P(Hints, NoneThroughPipes) {
    const hint_case& c = GetParam();
    std::string typed;
    for (const auto& step : c.dialogue) typed += gbk(step.second) + "\n";
    run_result r = run_program(scratch, typed);
    for (const char* added : {"已取", "之间的数字", "engineer.txt："}) {
        EXPECT_EQ(r.out.find(gbk(added)), std::string::npos) << added << " on standard output";
    }
    EXPECT_EQ(count_of(r.err, gbk("engineer.txt：")),
              std::string(c.hint) == "engineer.txt：" ? 1u : 0u)
        << utf8(r.err);
}

INSTANTIATE_TEST_SUITE_P(Terminal, Hints, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.label); });

// NO_COLOR, when set and not empty, keeps the colours as the terminal has
// them; the screen is still cleared for each choice.
TEST(NoColor, ClearsWithoutColours) {
    const std::string colours = "\x1b[0;92;40m";
    const std::string clear = "\x1b[H\x1b[2J\x1b[3J";
    for (const char* value : std::initializer_list<const char*>{"1", "", nullptr}) {
        SCOPED_TRACE(value == nullptr ? "unset" : value[0] == '\0' ? "empty" : value);
        if (value != nullptr) setenv("NO_COLOR", value, 1);
        if (value == nullptr) unsetenv("NO_COLOR");
        scratch_dir scratch;
        program_session session(program, scratch.path, stream_kind::terminal,
                                stream_kind::terminal);
        ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
        session.type("8\r");
        ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
        session.type("0\r");
        EXPECT_NE(session.finish(), -1);
        unsetenv("NO_COLOR");
        bool wanted = value == nullptr || value[0] == '\0';
        EXPECT_EQ(session.output().find(colours) != std::string::npos, wanted) << session.output();
        EXPECT_NE(session.output().find(clear), std::string::npos) << session.output();
    }
}

}  // namespace
