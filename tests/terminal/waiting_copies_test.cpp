// What a person at a terminal learns of the data file and the copies that
// wait beside it, seen on the screen after its clear (a screen model, not
// the bytes sent), and dates typed the ways people write them.  Through
// pipes the program's bytes stay exactly as they were.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "dialogue.h"
#include "program_session.h"
#include "records.h"
#include "screen_grid.h"
#include "text_search.h"

namespace {

const std::string program = ENGINEERS_PROGRAM;
const std::string choice_prompt = "请输入您的选择：";
const std::string date_hint = "请输入年 月 日三个数字，如 1990 5 3：";
const std::string pause_line = "按回车键返回菜单";
constexpr int window_rows = 24, window_columns = 80;

// A file in the folder at the start, `age` seconds old.
struct planted {
    std::string name;
    std::string bytes;
    long age = 0;
    bool link = false;  // a symbolic link to a file of these bytes, not a file
};

struct screen_case {
    const char* label;
    std::vector<planted> files;
    std::vector<std::pair<std::string, std::string>> dialogue;  // prompt awaited, line typed
    std::vector<std::string> on_screen;  // in this order, in the window after the last clear
    std::vector<std::string> never_shown;
    int32_t year = 0, month = 0, day = 0;  // the first record saved, if one is
    std::string await = choice_prompt;     // shown last, when the screen is looked at
    std::vector<std::pair<std::string, std::string>> then = {};  // typed after the look
};

// Blanks aside: a row the window wraps at a blank loses it at the row's end.
std::string unblanked(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

void PrintTo(const screen_case& c, std::ostream* os) { *os << c.label; }

// The time a notice gives a file made `age` seconds before `base`.
std::string shown_time(std::time_t base, long age) {
    std::time_t t = base - age;
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", std::localtime(&t));
    return out;
}

// The notice of a file `age` seconds old; its time is filled in once the
// files are made ("@age@").
std::string told(const std::string& name, const std::string& contents, long age) {
    return "发现 " + name + "（" + contents + "，@" + std::to_string(age) +
           "@），可按 README 的步骤取回";
}

std::string with_times(std::string part, std::time_t base) {
    size_t at = part.find('@');
    if (at == std::string::npos) return part;
    size_t end = part.find('@', at + 1);
    long age = std::stol(part.substr(at + 1, end - at - 1));
    return part.replace(at, end - at + 1, shown_time(base, age));
}

// What the window shows after the last clear: the rows a screen model
// makes of the bytes since, the last `window_rows` of them.
std::vector<std::string> window_after_clear(const std::string& raw) {
    size_t at = raw.rfind("\x1b[2J");
    std::string since = at == std::string::npos ? raw : raw.substr(at + 4);
    for (const char* home : {"\x1b[3J", "\x1b[H"}) {
        std::string h = home;
        while (since.compare(0, h.size(), h) == 0) since.erase(0, h.size());
    }
    screen_grid grid(window_columns, typed_charset::utf8, "");
    grid.write(since);
    std::vector<std::string> rows = grid.rows();
    int last = grid.cursor_row();
    int first = last - window_rows + 1 > 0 ? last - window_rows + 1 : 0;
    return std::vector<std::string>(
        rows.begin() + first,
        rows.begin() +
            (last + 1 < static_cast<int>(rows.size()) ? last + 1 : static_cast<int>(rows.size())));
}

std::vector<std::pair<std::string, std::string>> add_with_dates(
    std::vector<std::pair<std::string, std::string>> date_lines) {
    std::vector<std::pair<std::string, std::string>> d{{choice_prompt, "1"}, {"编号:", "7"},
                                                       {"姓名：", "zs"},     {"籍贯：", "bj"},
                                                       {"地址：", "ca"},     {"电话：", "123"}};
    for (const auto& line : date_lines) d.push_back(line);
    for (const auto& rest : std::vector<std::pair<std::string, std::string>>{
             {"基本工资:", "300"}, {"月有效工作日天数:", "22"}, {"工作年限:", "5"}}) {
        d.push_back(rest);
    }
    return d;
}

const std::string three = crafted_records(3);

// The add fills more than the 24 rows: Enter at its pause, then the save.
const std::vector<std::pair<std::string, std::string>> save_after_pause{{"", ""},
                                                                        {choice_prompt, "6"}};

const screen_case cases[] = {
    {"RecordsWaitingToBeLoaded",
     {{"engineer.txt", three}},
     {},
     {"engineer.txt 中有 3 个工程师记录，选择 11 导入", choice_prompt},
     {}},
    {"CopiesNewestFirstOwnFilesOnly",
     {{"engineer.txt~", crafted_records(2), 300},
      {"engineer.txt.save", crafted_records(1), 60},
      {"engineer.txt.save.1", "", 200},
      {"engineer.txt~1", crafted_records(1) + "0123456789", 100},
      {"engineer.txt~2", crafted_records(1), 10, true}},
     {},
     {told("engineer.txt.save", "1 个记录", 60),
      told("engineer.txt~1", "1 个记录和 10 个多余字节", 100),
      told("engineer.txt.save.1", "空文件", 200), told("engineer.txt~", "2 个记录", 300),
      choice_prompt},
     {"engineer.txt~2", "另有"}},
    {"ManyCopiesSayHowManyMore",
     {{"engineer.txt~", three, 10},
      {"engineer.txt~1", three, 20},
      {"engineer.txt~2", three, 30},
      {"engineer.txt~3", three, 40},
      {"engineer.txt~4", three, 50},
      {"engineer.txt.save", three, 60},
      {"engineer.txt.save.1", three, 70}},
     {},
     {told("engineer.txt~", "3 个记录", 10), told("engineer.txt~3", "3 个记录", 40),
      "另有 3 个备份或另存的文件", choice_prompt},
     {"engineer.txt~4（"}},
    // Told under the load's echo, and the pause keeps it in sight.
    {"ToldAgainAfterALoad",
     {{"engineer.txt", three}, {"engineer.txt~", three, 30}},
     {{choice_prompt, "11"}},
     {"您的选择是：11", told("engineer.txt~", "3 个记录", 30), pause_line},
     {},
     0,
     0,
     0,
     pause_line},
    {"DateWithChineseMarks",
     {},
     add_with_dates({{"出生年月:", "1990年5月3日"}}),
     {},
     {date_hint},
     1990,
     5,
     3,
     pause_line,
     save_after_pause},
    {"DateWithHyphens",
     {},
     add_with_dates({{"出生年月:", "1990-5-3"}}),
     {},
     {date_hint},
     1990,
     5,
     3,
     pause_line,
     save_after_pause},
    {"DateWithSlashes",
     {},
     add_with_dates({{"出生年月:", "1990/5/3"}}),
     {},
     {date_hint},
     1990,
     5,
     3,
     pause_line,
     save_after_pause},
    {"DateWithPoints",
     {},
     add_with_dates({{"出生年月:", "1990.5.3"}}),
     {},
     {date_hint},
     1990,
     5,
     3,
     pause_line,
     save_after_pause},
    {"DateNovemberTwentieth",
     {},
     add_with_dates({{"出生年月:", "1985年11月20日"}}),
     {},
     {date_hint},
     1985,
     11,
     20,
     pause_line,
     save_after_pause},
    // Refused whole, with the form; the retyped line is the whole date.
    {"YearAloneGetsTheForm",
     {},
     add_with_dates({{"出生年月:", "1990"}, {date_hint, "1990 5 3"}}),
     {"出生年月:1990", date_hint + "1990 5 3", "基本工资:300"},
     {"月份输入无效"},
     1990,
     5,
     3,
     pause_line,
     save_after_pause},
    {"InvalidMonthAsksTheWholeDate",
     {},
     add_with_dates({{"出生年月:", "1990 13 5"}, {date_hint, "1990 12 5"}}),
     {"出生年月:1990 13 5", date_hint + "1990 12 5", "基本工资:300"},
     {"月份输入无效"},
     1990,
     12,
     5,
     pause_line,
     save_after_pause},
    // What follows a date on its line is the answers typed ahead, as at
    // every other question.
    {"AnswersTypedAfterADateAreTheNextOnes",
     {},
     {{choice_prompt, "1"},
      {"编号:", "7"},
      {"姓名：", "zs"},
      {"籍贯：", "bj"},
      {"地址：", "ca"},
      {"电话：", "123"},
      {"出生年月:", "1990年5月3日 300 22 5"}},
     {},
     {date_hint},
     1990,
     5,
     3,
     pause_line,
     save_after_pause},
    {"WordsGluedToADateAreRefusedWithIt",
     {},
     add_with_dates({{"出生年月:", "1990 5 3x 300"}, {date_hint, "1990 5 4"}}),
     {date_hint + "1990 5 4", "基本工资:300"},
     {},
     1990,
     5,
     4,
     pause_line,
     save_after_pause},
    // After a refused number the rest of its line goes with it.
    {"RestOfARefusedNumberLineIsDropped",
     {},
     {{choice_prompt, "1"},
      {"编号:", "x 7 zs"},
      {"请输入数字：", "8"},
      {"姓名：", "ls"},
      {"籍贯：", "bj"},
      {"地址：", "ca"},
      {"电话：", "123"},
      {"出生年月:", "2000 1 2"},
      {"基本工资:", "300"},
      {"月有效工作日天数:", "22"},
      {"工作年限:", "5"}},
     {},
     {},
     2000,
     1,
     2,
     pause_line,
     save_after_pause},
    {"RestOfATooLargeNumberLineIsDropped",
     {},
     {{choice_prompt, "1"},
      {"编号:", "99999999999 7 zs"},
      {"请输入数字：", "8"},
      {"姓名：", "ls"},
      {"籍贯：", "bj"},
      {"地址：", "ca"},
      {"电话：", "123"},
      {"出生年月:", "2000 1 3"},
      {"基本工资:", "300"},
      {"月有效工作日天数:", "22"},
      {"工作年限:", "5"}},
     {},
     {},
     2000,
     1,
     3,
     pause_line,
     save_after_pause},
};

class TerminalNotices : public ::testing::TestWithParam<screen_case> {
protected:
    void SetUp() override {
        for (const planted& f : GetParam().files) {
            std::string path = scratch.file(f.name);
            if (f.link) {
                elsewhere.write("target", f.bytes);
                ASSERT_EQ(symlink(elsewhere.file("target").c_str(), path.c_str()), 0);
                continue;
            }
            scratch.write(f.name, f.bytes);
            struct timeval times[2] = {};
            times[0].tv_sec = base - f.age;
            times[1] = times[0];
            ASSERT_EQ(utimes(path.c_str(), times), 0);
        }
    }
    scratch_dir scratch, elsewhere;
    std::time_t base = std::time(nullptr);
};

TEST_P(TerminalNotices, SeenOnTheScreenAfterTheClear) {
    const screen_case& c = GetParam();
    terminal_setup setup;
    setup.rows = window_rows;
    setup.columns = window_columns;
    program_session session(program, scratch.path, stream_kind::terminal, stream_kind::terminal,
                            "C.UTF-8", setup);
    for (const auto& [prompt, typed] : c.dialogue) {
        ASSERT_TRUE(session.wait_for(prompt)) << session.output();
        session.type(typed + "\r");
    }
    ASSERT_TRUE(session.wait_for(c.await)) << session.output();
    std::vector<std::string> window = window_after_clear(session.output());
    std::string shown;  // a line the window wraps is one text again
    for (const std::string& row : window) shown += row;
    shown = unblanked(shown);
    size_t at = 0;
    for (const std::string& part : c.on_screen) {
        std::string wanted = unblanked(with_times(part, base));
        size_t found = shown.find(wanted, at);
        ASSERT_NE(found, std::string::npos) << "not on the screen in order: " << wanted << "\n"
                                            << shown;
        at = found + wanted.size();
    }
    const std::string all = without_carriage_returns(session.output());
    for (const std::string& part : c.never_shown) {
        EXPECT_EQ(all.find(part), std::string::npos) << "shown: " << part << "\n" << all;
    }
    for (const auto& [prompt, typed] : c.then) {
        ASSERT_TRUE(session.wait_for(prompt)) << session.output();
        session.type(typed + "\r");
    }
    if (!c.then.empty()) {
        ASSERT_TRUE(session.wait_for(c.await)) << session.output();
    }
    session.type("\x04");
    EXPECT_NE(session.finish(), -1);
    if (c.year != 0) {
        std::string data = scratch.read("engineer.txt");
        ASSERT_GE(data.size(), record::size) << "nothing saved";
        EXPECT_EQ(get_i32(data, record::birth_year), c.year);
        EXPECT_EQ(get_i32(data, record::birth_month), c.month);
        EXPECT_EQ(get_i32(data, record::birth_day), c.day);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalNotices, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.label); });

int status_of(int wait_status) {
    return wait_status != -1 && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// A data file, a backup of a save in place, an emergency copy, one that
// kept its temporary name, and two names that are neither.
void leave_copies(const scratch_dir& dir) {
    dir.write("engineer.txt", noise(160, 3));
    dir.write("engineer.txt~", noise(320, 4));
    dir.write("engineer.txt.save.1", noise(160, 5));
    dir.write("engineer.txt.save-Ab3xYz", noise(160, 6));
    dir.write("engineer.txt.old", noise(160, 7));
    dir.write("report.txt~", "an old report\n");
}

// Through pipes, or with only the input a terminal, the copies change
// nothing: the same bytes as in a folder without them.
TEST(WaitingCopies, NotAtATerminalNothingChanges) {
    const std::string typed = "11\n8\n9\n0\n";
    for (stream_kind input : {stream_kind::pipe, stream_kind::terminal}) {
        SCOPED_TRACE(input == stream_kind::pipe ? "pipes" : "input a terminal");
        std::string outputs[2];
        for (int with = 0; with < 2; ++with) {
            scratch_dir dir;
            dir.write("engineer.txt", noise(160, 3));
            if (with) leave_copies(dir);
            program_session session(program, dir.path, input, stream_kind::pipe);
            session.type(input == stream_kind::pipe ? typed : "11\r8\r9\r0\r");
            EXPECT_EQ(status_of(session.finish()), 0);
            outputs[with] = session.output();
        }
        EXPECT_EQ(outputs[1], outputs[0]);
        EXPECT_EQ(count_of(outputs[1], gbk("发现")), 0u);
    }
}

}  // namespace
