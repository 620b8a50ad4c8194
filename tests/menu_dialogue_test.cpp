// The menu loop through the real program: the menu, the choice echo, the
// out-of-range message, the exit rule after every kind of operation, and
// the end of input.

#include <gtest/gtest.h>

#include "dialogue.h"
#include "ending.h"
#include "records.h"

namespace {

std::string screen_after_menu(const std::string& text) { return menu_gbk() + prompt_gbk() + text; }

TEST(MenuDialogue, ZeroAtStartEndsAtOnce) {
    scratch_dir dir;
    run_result r = run_program(dir, "0\n");
    EXPECT_EQ(r.out, menu_gbk() + prompt_gbk() + gbk("正常结束！\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(dir.names().empty()) << "the program wrote a file";
}

TEST(MenuDialogue, MenuBytesAreTheGbkText) {
    scratch_dir dir;
    run_result r = run_program(dir, "0\n");
    // 软件测试工程师管理系统 and the frame's corner, as raw GBK.
    EXPECT_NE(r.out.find("\xC8\xED\xBC\xFE\xB2\xE2\xCA\xD4\xB9\xA4\xB3\xCC\xCA\xA6\xB9\xDC\xC0\xED"
                         "\xCF\xB5\xCD\xB3"),
              std::string::npos);
    EXPECT_EQ(r.out.substr(0, 3), "\t\xA9\xB3");
    EXPECT_EQ(r.out.find("\x1b"), std::string::npos) << "escape sequences through a pipe";
}

struct out_of_range_case {
    const char* typed;
    const char* shown;
};

class OutOfRange : public ::testing::TestWithParam<out_of_range_case> {};

TEST_P(OutOfRange, ClearsAndTellsTheNumber) {
    scratch_dir dir;
    run_result r = run_program(dir, std::string(GetParam().typed) + "\n0\n");
    std::string message = gbk(std::string("您输入的选择数字") + GetParam().shown + "超出范围!\n\n");
    EXPECT_EQ(r.out, screen_after_menu(message) + menu_gbk() + prompt_gbk() + gbk("正常结束！\n"));
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Choices, OutOfRange,
                         ::testing::Values(out_of_range_case{"12", "12"},
                                           out_of_range_case{"-1", "-1"},
                                           out_of_range_case{"2147483647", "2147483647"},
                                           out_of_range_case{"+012", "12"}));

TEST(MenuDialogue, EchoShowsTheValueReadNotTheTextTyped) {
    for (const char* typed : {"007", "+7"}) {
        scratch_dir dir;
        // Choice 7 on an empty roster asks the sort method only.
        run_result r = run_program(dir, std::string(typed) + "\n1\n0\n");
        std::string sort_prompt = gbk("请您选择排序方式：1编号升序 2姓名升序 3工龄降序\n");
        EXPECT_EQ(r.out, screen_after_menu(echo_gbk(7) + sort_prompt) + menu_gbk() + prompt_gbk() +
                             gbk("正常结束！\n"))
            << typed;
    }
}

TEST(MenuDialogue, TypeAheadAnswersTheNextQuestion) {
    scratch_dir dir;
    session s(dir);
    s.send("3 1\n");
    // The query method was answered by the 1 typed ahead: the number prompt
    // is out without another line of input.
    ASSERT_TRUE(s.wait_for(gbk("请输入您要查询的测试工程师的编号：")));
    EXPECT_EQ(s.out.find(gbk("请输入您要正确的查询方式")), std::string::npos);
    s.send("5\n0\n");
    run_result r = s.finish();
    EXPECT_EQ(r.out,
              screen_after_menu(echo_gbk(3) + gbk("请输入您要查询方式：1.按编号  2.按姓名\n") +
                                gbk("请输入您要查询的测试工程师的编号：") +
                                gbk("查询不到此工程师资料！\n\n")) +
                  menu_gbk() + prompt_gbk() + gbk("正常结束！\n"));
}

TEST(MenuDialogue, NotANumberAtTheMenuIsDroppedSilently) {
    scratch_dir dir;
    run_result r = run_program(dir, "abc x1 \xD5\xC5 0\n");
    EXPECT_EQ(r.out, menu_gbk() + prompt_gbk() + gbk("正常结束！\n"));
    EXPECT_EQ(r.status, 0);
}

TEST(EndOfInput, AtTheMenuWithNothingToLoseEndsQuietly) {
    for (const char* input : {"", "\n\n  ", "abc"}) {
        scratch_dir dir;
        run_result r = run_program(dir, input);
        EXPECT_EQ(r.out, menu_gbk() + prompt_gbk()) << "input: " << input;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST(EndOfInput, WithUnsavedRecordsWarnsAndFails) {
    scratch_dir dir;
    run_result r = run_program(dir, "1 7 name place addr 123 1990 5 3 300 22 5\n");
    EXPECT_EQ(r.err, gbk("输入已结束，工程师信息未保存！\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(dir.names().empty()) << "a file was written on the way out";
    // Nothing more on standard output after the last prompt.
    EXPECT_EQ(r.out.substr(r.out.size() - prompt_gbk().size()), prompt_gbk());
}

TEST(EndOfInput, InTheMiddleOfADialogueEndsAtOnce) {
    scratch_dir dir;
    run_result r = run_program(dir, "1 7 name");
    EXPECT_EQ(r.out,
              screen_after_menu(echo_gbk(1) +
                                gbk("请输入第1位软件测试工程师资料信息：\n编号:\n姓名：\n籍贯：")));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(EndOfInput, AfterASaveEndsWithoutAWord) {
    scratch_dir dir;
    run_result r = run_program(dir, "1 7 name place addr 123 1990 5 3 300 22 5 6\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("engineer.txt").size(), 160u);
}

// ---------------------------------------------------------------------------
// The exit rule: only adding, deleting, modifying and clearing reset the
// saved flag; a save that could write sets it; an empty roster may always
// end.

const person first{
    7, "张三", "北京", "海淀区学院路1号", "13800001111", 1980, 5, 3, "300", "300.000000", 22, 5};
const person second{3,  "李四", "上海",   "浦东新区",   "021-5555", 1975,
                    12, 31,     "123.45", "123.449997", 21,         7};
const person third{1999, "Wang", "广州", "天河路",     "020-8888", 2000,
                   2,    29,     "800",  "800.000000", 20,         10};

struct exit_case {
    const char* name;
    bool has_file;
    std::string file;   // "engineer.txt" at the start
    std::string typed;  // before the final 0
    ending how;
    // When not empty: once `typed` has been answered, "engineer.txt" is
    // replaced by this, as by another program, and `typed_later` follows.
    std::string file_later = "";
    std::string typed_later = "";
};

void PrintTo(const exit_case& c, std::ostream* os) { *os << c.name; }

class ExitRule : public ::testing::TestWithParam<exit_case> {};

TEST_P(ExitRule, EndsOrWarnsByTheLastSaveAndEdit) {
    const exit_case& c = GetParam();
    scratch_dir dir;
    if (c.has_file) dir.write("engineer.txt", c.file);
    session s(dir);
    s.send(c.typed);
    if (!c.file_later.empty()) {
        ASSERT_TRUE(s.wait_for(prompt_gbk(), 2));
        dir.write("engineer.txt", c.file_later);
        s.send(c.typed_later);
    }
    s.send("0\n");
    expect_ending(s.finish(), c.how);
}

const std::string two_saved = typed_add(first) + typed_add(second) + "6\n";

INSTANTIATE_TEST_SUITE_P(
    Operations, ExitRule,
    ::testing::Values(
        exit_case{"SavedThenSorted", false, "", two_saved + "7\n2\n", ending::saved},
        exit_case{"SavedThenSalary", false, "", two_saved + "5\n1\n200\n30\n", ending::saved},
        exit_case{"SavedThenListed", false, "", two_saved + "8\n", ending::saved},
        exit_case{"SavedThenQueriedByNumber", false, "", two_saved + "3\n1\n7\n", ending::saved},
        exit_case{"SavedThenQueriedByName", false, "", two_saved + "3\n2\nnobody\n", ending::saved},
        exit_case{"SavedThenReport", false, "", two_saved + "10\n", ending::saved},
        exit_case{"SavedThenLoaded", false, "", two_saved + "11\n", ending::saved},
        exit_case{"SavedThenAdded", false, "", two_saved + typed_add(third), ending::warned},
        exit_case{"SavedThenDeleted", false, "", two_saved + "2\n1\n", ending::warned},
        exit_case{"SavedThenModified", false, "", two_saved + "4\n1\n" + typed_fields(third),
                  ending::warned},
        // The load brings the records back without touching the flag that
        // the clear reset.
        exit_case{"SavedThenClearedAndLoaded", false, "", two_saved + "9\n11\n", ending::warned},
        exit_case{"LoadedAtStart", true, image(second), "11\n", ending::warned},
        exit_case{"LoadedAfterAnEdit", true, image(second) + image(third),
                  typed_add(first) + "11\n", ending::warned},
        exit_case{"EmptyFileLoadedAfterAnEdit", true, "", typed_add(first) + "11\n", ending::empty},
        // Cleared or deleted down to nothing, the roster may end unsaved.
        exit_case{"LoadedRefusedThenCleared", true, image(first), "11\n0\n9\n", ending::empty},
        exit_case{"OnlyRecordDeleted", false, "", typed_add(first) + "2\n1\n", ending::empty},
        // A save of the empty roster sets the flag; an operation that finds
        // no record leaves it set, which the records loaded later show.
        exit_case{"EmptySavedThenDeleteRefused", false, "", "6\n", ending::saved, image(first),
                  "2\n11\n"},
        exit_case{"EmptySavedThenModifyRefused", false, "", "6\n", ending::saved, image(first),
                  "4\n11\n"},
        exit_case{"EmptySavedThenSalaryRefused", false, "", "6\n", ending::saved, image(first),
                  "5\n11\n"},
        exit_case{"EmptySavedThenClearRefused", false, "", "6\n", ending::saved, image(first),
                  "9\n11\n"}),
    [](const ::testing::TestParamInfo<exit_case>& i) { return std::string(i.param.name); });

}  // namespace
