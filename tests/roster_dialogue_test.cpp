// The roster operations through the real program: adding, modifying,
// deleting, clearing, the query and the listing, sorting, the salary, and
// what each says on an empty roster.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "dialogue.h"
#include "records.h"

namespace {

// ---------------------------------------------------------------------------
// Engineers as the dialogue takes them and shows them

const person zhang{
    7, "张三", "北京", "海淀区学院路1号", "13800001111", 1980, 5, 3, "300", "300.000000", 22, 5};
const person li{3,  "李四", "上海",   "浦东新区",   "021-5555", 1975,
                12, 31,     "123.45", "123.449997", 21,         7};
const person wang{1999, "Wang", "广州", "天河路",     "020-8888", 2000,
                  2,    29,     "800",  "800.000000", 20,         10};
const person zhao{12, "赵六", "天津",   "和平路",      "022-1234", 1990,
                  6,  15,     "1000.5", "1000.500000", 23,         2};

std::string num(long long v) { return std::to_string(v); }

// What the field dialogue prints, with the messages of the birth-date
// loops (UTF-8) between the date and its line break.
std::string field_prompts(const std::string& birth_messages = "") {
    // The date messages go before the date's line break because none of the birth-date loop
    // messages ends in a line break of its own. The single newline after the date prompt therefore
    // follows however many messages the typed date caused.
    return gbk("姓名：\n籍贯：\n地址：\n电话：\n出生年月:" + birth_messages +
               "\n基本工资:\n月有效工作日天数:\n工作年限:\n");
}

// The screen of choice 1 when the record becomes number `position`;
// `after_id` is what follows the id prompt.
std::string add_screen(int position, const std::string& after_id = "\n",
                       const std::string& birth_messages = "") {
    // after_id defaults to the bare line break printed when the first id passes. In a case like
    // IdLoop's "2000 5", the bad-id message takes its place instead, and that message brings its
    // own line break.
    return echo_gbk(1) +
           gbk("请输入第" + num(position) + "位软件测试工程师资料信息：\n编号:" + after_id) +
           field_prompts(birth_messages);
}

// The display block of `p` at `position`.
std::string block(int position, const person& p) {
    // The expected block shows the 1-based position after 第, not the id. The date is joined with
    // 年, 月 and 日. The wage is given as wage_shown, the text the program prints for it, so that
    // single-precision rounding such as li's 123.449997 appears as the program shows it. There is
    // no salary line, and a blank line ends the block.
    return gbk("第" + num(position) + "位软件测试工程师资料信息：\n编号:" + num(p.id) + "\n姓名：" +
               p.name + "\n籍贯：" + p.native_place + "\n地址：" + p.address + "\n电话：" +
               p.phone + "\n出生年月:" + num(p.birth_year) + "年" + num(p.birth_month) + "月" +
               num(p.birth_day) + "日\n基本工资:" + p.wage_shown + "\n月有效工作日天数:" +
               num(p.work_days) + "\n工作年限:" + num(p.work_years) + "\n\n");
}

// Each block in a listing is preceded by this line of 58 dashes.
const std::string separator = std::string(58, '-') + "\n";

// The screen of choice 8 listing `roster` in this order.
std::string listing(const std::vector<person>& roster) {
    // A listing starts with the echo of choice 8. An empty vector would give just that echo, but
    // the program's real empty-roster screen is the no-records message (see EmptyRoster).
    std::string s = echo_gbk(8);
    for (size_t k = 0; k < roster.size(); ++k)
        s += separator + block(static_cast<int>(k + 1), roster[k]);
    return s;
}

// The message constants are kept in UTF-8 and pass through gbk() wherever they are compared with
// the program's output. bad_id_u is also passed as an after_id, which add_screen converts itself.
const char bad_id_u[] = "你输入的编号不合要求！请重新输入编号：\n";
const char bad_year_u[] = "年份输入无效，请重新输入符合要求的年份(1901-2006)！";
const char bad_month_u[] = "月份输入无效，请重新输入符合要求的月份(1-12)！";
const char bad_day_u[] = "日期输入无效，请重新输入符合要求的日期(1-31)！";
const char no_records_u[] = "对不起，目前没有相关的软件测试工程师资料信息!\n\n";
const char unsaved_u[] = "工程师信息未保存，请选择6保存，否则数据丢失！\n";
const char saved_end_u[] = "工程师信息已保存，正常结束！\n";
const char empty_end_u[] = "正常结束！\n";
const char save_done_u[] = "信息保存成功！\n";
const char query_method_u[] = "请输入您要查询方式：1.按编号  2.按姓名\n";
const char query_again_u[] = "请输入您要正确的查询方式：1.按编号  2.按姓名\n";
const char query_id_u[] = "请输入您要查询的测试工程师的编号：";
const char query_name_u[] = "请输入您要查询的测试工程师的姓名：";
const char not_found_u[] = "查询不到此工程师资料！\n\n";
const char sort_method_u[] = "请您选择排序方式：1编号升序 2姓名升序 3工龄降序\n";
const char sort_again_u[] = "请选择正确的排序方式：1编号升序 2姓名升序 3工龄降序\n";
const char salary_figures_u[] = "请输入软件测试工程师资料信息：\n月效益:\n月保险金:\n";

// deleted() gives the line printed for each removed position. Choice 9 prints one per record, from
// 1 upward, before its closing line.
std::string deleted(int position) {
    return gbk("第" + num(position) + "位软件测试工程师资料信息已被删除！\n\n");
}
// verb is inserted into the position question. count is the current roster size and becomes the
// upper bound of the range shown, as in (1-3) for three records.
std::string position_prompt(const char* verb, int count) {
    return gbk(std::string("请输入要") + verb + "第几位工程师的资料(1-" + num(count) + "):\n");
}

// ---------------------------------------------------------------------------
// Transcripts

// The output split at each menu: steps[i] is what the (i+1)-th choice
// printed after the prompt.  Output before the first menu is a failure.
struct transcript {
    // run keeps the whole output, error text and exit status, for the checks that need more than
    // the split steps.
    run_result run;
    // steps[i] is the text between the (i+1)-th menu and the next one. The last entry is whatever
    // followed the final menu, such as the closing message.
    std::vector<std::string> steps;
};

// run_choices runs the program once and splits its output at every copy of the menu followed by
// the prompt. The number of steps equals the number of times the menu appeared. For example, an
// add, a list, a clear and an exit give 4 steps.
transcript run_choices(const scratch_dir& dir, const std::string& input) {
    transcript t;
    t.run = run_program(dir, input);
    const std::string marker = menu_gbk() + prompt_gbk();
    const std::string& out = t.run.out;
    size_t at = out.find(marker);
    // If the marker is missing entirely, at is npos: this check fails and the loop below leaves
    // steps empty.
    EXPECT_EQ(at, 0u) << "output before the first menu";
    while (at != std::string::npos) {
        size_t from = at + marker.size();
        at = out.find(marker, from);
        // The last piece runs to the end of the output, because the search after the final menu
        // returns npos.
        t.steps.push_back(
            out.substr(from, at == std::string::npos ? std::string::npos : at - from));
    }
    return t;
}

// The conversion from GBK is tried, and on any exception the raw bytes are returned, so a failure
// message still shows something.
std::string readable(const std::string& gbk_bytes) {
    try {
        return utf8(gbk_bytes);
    } catch (...) {
        return gbk_bytes;
    }
}

::testing::AssertionResult same_screen(const std::string& actual, const std::string& expected) {
    // On a mismatch, both screens are printed in readable form, one under the other, to make the
    // differing line easy to find.
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n--- shown ---\n"
                                         << readable(actual) << "\n--- expected ---\n"
                                         << readable(expected);
}

// The step `k` of `t`, or a failure when the run has fewer steps.
::testing::AssertionResult step_is(const transcript& t, size_t k, const std::string& expected) {
    // This guard keeps a short run from indexing past steps. The message reports how many steps
    // the run had against the 1-based step that was wanted.
    if (k >= t.steps.size()) {
        return ::testing::AssertionFailure()
               << "the run has " << t.steps.size() << " steps, not " << k + 1;
    }
    return same_screen(t.steps[k], expected);
}

// ---------------------------------------------------------------------------
// Adding

TEST(AddDialogue, OneRecordWholeTranscript) {
    // The full output is compared byte for byte. After adding and listing, the 0 is refused with
    // the unsaved warning and the menu returns. The 6 saves, and the second 0 ends with the saved
    // message. The data file must then hold exactly zhang's record image.
    scratch_dir dir;
    run_result r = run_program(dir, typed_add(zhang) + "8\n0\n6\n0\n");
    std::string menu = menu_gbk() + prompt_gbk();
    EXPECT_TRUE(same_screen(r.out, menu + add_screen(1) + menu + listing({zhang}) + menu +
                                       gbk(unsaved_u) + menu + echo_gbk(6) + gbk(save_done_u) +
                                       menu + gbk(saved_end_u)));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("engineer.txt"), image(zhang));
}

// typed holds the words given at the id prompt, after_id the expected text that follows the
// prompt, and stored the id that ends up in the listing.
struct id_case {
    const char* typed;
    std::string after_id;  // UTF-8
    int stored;
};

// Each parameter is named by its typed text in test output, so a failing case is easy to identify.
void PrintTo(const id_case& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class IdLoop : public ::testing::TestWithParam<id_case> {};

// A bad id is told and asked again until one is from 1 to 1999; the line
// break after the id comes only when the first one passed.
TEST_P(IdLoop, AsksUntilTheIdIsInRange) {
    scratch_dir dir;
    person p = zhang;
    transcript t = run_choices(
        dir, "1\n" + std::string(GetParam().typed) + "\n" + typed_fields(p) + "8\n9\n0\n");
    EXPECT_TRUE(step_is(t, 0, add_screen(1, GetParam().after_id)));
    p.id = GetParam().stored;
    EXPECT_TRUE(step_is(t, 1, listing({p})));
    EXPECT_EQ(t.steps.size(), 4u);
}

const std::string bad_id = bad_id_u;

// The id is read word by word. In "0 5000 7", 0 and 5000 each print the bad-id message and 7 is
// stored, so the accepted range is 1 to 1999 inclusive, as the ends 1 and 1999 show.
INSTANTIATE_TEST_SUITE_P(
    Ids, IdLoop,
    ::testing::Values(id_case{"7", "\n", 7}, id_case{"1", "\n", 1}, id_case{"1999", "\n", 1999},
                      id_case{"2000 5", bad_id_u, 5}, id_case{"0 1", bad_id_u, 1},
                      id_case{"0 5000 7", bad_id + bad_id, 7},
                      id_case{"-1 2000 -5 1999", bad_id + bad_id + bad_id, 1999}));

// typed is what is typed at the date prompt, and messages lists the loop messages in the order the
// program prints them.
struct birth_case {
    const char* typed;
    std::vector<const char*> messages;  // UTF-8, in the order printed
    int year, month, day;
};

void PrintTo(const birth_case& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class BirthDate : public ::testing::TestWithParam<birth_case> {};

TEST_P(BirthDate, EachLoopAsksOnlyItsOwnPart) {
    const birth_case& c = GetParam();
    person p = zhao;
    // The input is built by hand rather than with typed_fields, so that c.typed can replace the
    // date. Only the text fields go through gbk(), since the date words are ASCII.
    std::string typed =
        gbk(p.name + "\n" + p.native_place + "\n" + p.address + "\n" + p.phone + "\n") + c.typed +
        "\n" + p.wage_typed + "\n" + num(p.work_days) + "\n" + num(p.work_years) + "\n";
    scratch_dir dir;
    transcript t = run_choices(dir, "1\n" + num(p.id) + "\n" + typed + "8\n9\n0\n");
    std::string messages;
    for (const char* m : c.messages) messages += m;
    EXPECT_TRUE(step_is(t, 0, add_screen(1, "\n", messages)));
    p.birth_year = c.year;
    p.birth_month = c.month;
    p.birth_day = c.day;
    EXPECT_TRUE(step_is(t, 1, listing({p})));
    EXPECT_EQ(t.steps.size(), 4u);
}

// Year, month and day are read before any is checked. The day is checked against the month and the
// year: 2000 2 29 and 2004 2 29 pass, while 2005 2 29 is refused. In "1990 13 31 4 30", month 13
// is refused and 4 is read, then day 31 fails for April and 30 is read. A bad year re-reads the
// year until it passes and then prints the month and day messages once each, as in "2007 1 1 2100
// 2006 3 4".
INSTANTIATE_TEST_SUITE_P(
    Dates, BirthDate,
    ::testing::Values(
        birth_case{"1990 6 15", {}, 1990, 6, 15}, birth_case{"1901 1 1", {}, 1901, 1, 1},
        birth_case{"2006 12 31", {}, 2006, 12, 31}, birth_case{"2000 2 29", {}, 2000, 2, 29},
        birth_case{"1990\n6\n15", {}, 1990, 6, 15},
        // A bad year discards the month and day typed with it.
        birth_case{"1800 6 15 1990 6 15", {bad_year_u, bad_month_u, bad_day_u}, 1990, 6, 15},
        birth_case{"1900 6 15 1901 7 16", {bad_year_u, bad_month_u, bad_day_u}, 1901, 7, 16},
        birth_case{
            "2007 1 1 2100 2006 3 4", {bad_year_u, bad_year_u, bad_month_u, bad_day_u}, 2006, 3, 4},
        // A bad month keeps the day.
        birth_case{"1990 13 15 6", {bad_month_u}, 1990, 6, 15},
        birth_case{"1990 0 15 14 1", {bad_month_u, bad_month_u}, 1990, 1, 15},
        birth_case{"1990 13 31 4 30", {bad_month_u, bad_day_u}, 1990, 4, 30},
        birth_case{"1990-5-3 5 3", {bad_month_u, bad_day_u}, 1990, 5, 3},
        // A bad day is asked alone.
        birth_case{"2005 2 29 28", {bad_day_u}, 2005, 2, 28},
        birth_case{"2004 4 31 31 30", {bad_day_u, bad_day_u}, 2004, 4, 30},
        birth_case{"1900 2 29 2004 2 29", {bad_year_u, bad_month_u, bad_day_u}, 2004, 2, 29},
        birth_case{"1990 1 0 32 31", {bad_day_u, bad_day_u}, 1990, 1, 31}));

// Each field is a single whitespace-delimited word. "张 三" gives 张 as the name and 三 as the native
// place, and every later answer moves one field down: 海淀 becomes the address and 13800 the phone.
TEST(AddDialogue, SecondWordOfANameAnswersTheNativePlace) {
    scratch_dir dir;
    std::string typed = gbk("1\n7\n张 三\n海淀\n13800\n1980 5 3\n300\n22\n5\n");
    transcript t = run_choices(dir, typed + "8\n9\n0\n");
    EXPECT_TRUE(step_is(t, 0, add_screen(1)));
    person p = zhang;
    p.name = "张";
    p.native_place = "三";
    p.address = "海淀";
    p.phone = "13800";
    EXPECT_TRUE(step_is(t, 1, listing({p})));
}

// Ten adds fill the roster. Steps 0-9 are the adds, 10 is the save, 11 is the refused add and 12
// is the exit. The file holds exactly ten records of record::size bytes each.
TEST(AddDialogue, EleventhAddIsRefusedWithoutReading) {
    scratch_dir dir;
    std::string input;
    for (int k = 1; k <= 10; ++k) {
        person p = zhang;
        p.id = k;
        input += typed_add(p);
    }
    // The 0 after the refused add is read by the menu, not by a dialogue.
    transcript t = run_choices(dir, input + "6\n1\n0\n");
    ASSERT_EQ(t.steps.size(), 13u);
    EXPECT_TRUE(step_is(t, 9, add_screen(10)));
    EXPECT_TRUE(step_is(t, 11, echo_gbk(1) + gbk("数据已满，无法再输入新的数据！\n")));
    // The refusal left the saved flag as the save set it.
    EXPECT_TRUE(step_is(t, 12, gbk(saved_end_u)));
    EXPECT_EQ(t.run.status, 0);
    EXPECT_EQ(dir.read("engineer.txt").size(), 10 * record::size);
}

// ---------------------------------------------------------------------------
// Modifying

TEST(ModifyDialogue, ReadsPositionsSilentlyAndKeepsIdAndSalary) {
    scratch_dir dir;
    // A session is used so the test can wait for the save message before reading the file. The
    // snapshot in before is then the saved state, including li's computed salary.
    session s(dir);
    s.send(typed_add(zhang) + typed_add(li) + typed_add(wang) + "5\n2\n200\n30\n6\n");
    ASSERT_TRUE(s.wait_for(gbk(save_done_u)));
    std::string before = dir.read("engineer.txt");
    // Positions 0, 4 and -2 lie outside 1-3 and are passed over without any message, and 2 is
    // chosen. The id prompt is not part of the field dialogue: the current id, 3, is only shown.
    s.send("4\n0 4 -2 2\n" + typed_fields(zhao) + "8\n0\n6\n0\n");
    run_result r = s.finish();
    std::string after = dir.read("engineer.txt");

    std::string menu = menu_gbk() + prompt_gbk();
    person changed = zhao;
    changed.id = li.id;
    std::string expected_tail = menu + echo_gbk(4) + position_prompt("更新", 3) +
                                gbk("你当前更新的软件测试工程师编号是3:\n") + field_prompts() +
                                menu + listing({zhang, changed, wang}) +
                                // Saved, then modified: the exit rule warns.
                                menu + gbk(unsaved_u) + menu + echo_gbk(6) + gbk(save_done_u) +
                                menu + gbk(saved_end_u);
    // The output is checked from its end, because the earlier adds and the salary come first. The
    // size guard keeps substr from going out of range.
    ASSERT_GE(r.out.size(), expected_tail.size());
    EXPECT_TRUE(same_screen(r.out.substr(r.out.size() - expected_tail.size()), expected_tail));
    EXPECT_EQ(r.status, 0);

    // Records 1 and 3 must stay byte-identical. Record 2 keeps li's id and the salary computed
    // before the modify, while its wage, work days and birth month come from zhao.
    ASSERT_EQ(before.size(), 3 * record::size);
    ASSERT_EQ(after.size(), 3 * record::size);
    EXPECT_EQ(record_of(after, 0), record_of(before, 0));
    EXPECT_EQ(record_of(after, 2), record_of(before, 2));
    std::string second = record_of(after, 1);
    EXPECT_EQ(get_i32(second, record::id), 3);
    EXPECT_EQ(get_f64(second, record::salary), get_f64(record_of(before, 1), record::salary));
    EXPECT_NE(get_f64(second, record::salary), 0.0);
    EXPECT_EQ(get_f32(second, record::basic_wage), 1000.5f);
    EXPECT_EQ(get_i32(second, record::work_days), zhao.work_days);
    EXPECT_EQ(get_i32(second, record::birth_month), zhao.birth_month);
}

// ---------------------------------------------------------------------------
// Deleting and clearing

struct delete_case {
    // typed holds the words given at the position question, position the one finally deleted, and
    // left the surviving records by their old 1-based positions.
    const char* typed;
    int position;
    std::vector<int> left;  // the records left, by their old position
};

void PrintTo(const delete_case& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class DeleteOne : public ::testing::TestWithParam<delete_case> {};

// Loaded records carry every field, hidden ones included; a delete moves
// the later ones down whole.
TEST_P(DeleteOne, MovesLaterRecordsDownWhole) {
    const delete_case& c = GetParam();
    const std::vector<person> roster = {zhang, li, wang};
    std::vector<std::string> images;
    for (size_t k = 0; k < roster.size(); ++k) {
        // Each record gets distinct hidden values, so a move that skipped any byte of a record
        // would show up in the saved file.
        hidden h;
        h.salary = 1000.25 * static_cast<double>(k + 1);
        h.reserved = 0.5f + static_cast<float>(k);
        h.gaps = 0xA5A50000u + static_cast<uint32_t>(k);
        h.rest = static_cast<char>('a' + k);
        images.push_back(image(roster[k], h));
    }
    scratch_dir dir;
    dir.write("engineer.txt", images[0] + images[1] + images[2]);
    // The steps are 11, the delete, the listing, the save and the exit. Step 3, the save, is not
    // checked. The file is compared as the images of the survivors in their new order, hidden
    // bytes included.
    transcript t = run_choices(dir, "11\n2\n" + std::string(c.typed) + "\n8\n6\n0\n");
    ASSERT_EQ(t.steps.size(), 5u);
    EXPECT_TRUE(step_is(t, 1, echo_gbk(2) + position_prompt("删除", 3) + deleted(c.position)));
    std::vector<person> left;
    std::string file;
    for (int k : c.left) {
        left.push_back(roster[static_cast<size_t>(k - 1)]);
        file += images[static_cast<size_t>(k - 1)];
    }
    EXPECT_TRUE(step_is(t, 2, listing(left)));
    EXPECT_EQ(dir.read("engineer.txt"), file);
    EXPECT_TRUE(step_is(t, 4, gbk(saved_end_u)));
}

// In "0 4 1", 0 and 4 are outside 1-3 and are read silently, so the expected screen holds one
// question and one deletion line.
INSTANTIATE_TEST_SUITE_P(Positions, DeleteOne,
                         ::testing::Values(delete_case{"2", 2, {1, 3}}, delete_case{"3", 3, {1, 2}},
                                           delete_case{"0 4 1", 1, {2, 3}},
                                           delete_case{"-1 99 3", 3, {1, 2}}));

TEST(DeleteDialogue, NewRecordInheritsTheSalaryLeftInItsSlot) {
    scratch_dir dir;
    // The salary of the third record, then delete the first: the third slot
    // still holds the third record, and the new record lands there.
    transcript t = run_choices(dir, typed_add(zhang) + typed_add(li) + typed_add(wang) +
                                        "5\n3\n200\n30\n2\n1\n" + typed_add(zhao) + "6\n10\n0\n");
    ASSERT_EQ(t.steps.size(), 9u);
    EXPECT_TRUE(step_is(t, 3,
                        echo_gbk(5) + position_prompt("更新", 3) + gbk(salary_figures_u) +
                            gbk("编号是1999的软件测试工程师的薪水是:888.00\n")));
    EXPECT_TRUE(step_is(t, 5, add_screen(3)));
    std::string file = dir.read("engineer.txt");
    ASSERT_EQ(file.size(), 3 * record::size);
    EXPECT_EQ(get_i32(record_of(file, 2), record::id), zhao.id);
    EXPECT_EQ(get_f64(record_of(file, 2), record::salary), 888.0);
    EXPECT_EQ(get_f64(record_of(file, 1), record::salary), 888.0);
    std::string report = dir.read_text("report.txt");
    EXPECT_NE(report.find(gbk("工程师编号：12\n工程师姓名：赵六\n工程师籍贯：天津\n工程师工作天数："
                              "23\n工程师薪水：888.000000\n")),
              std::string::npos)
        << readable(report);
}

TEST(ClearDialogue, ClearsEveryRecordThenANewOneStartsFresh) {
    scratch_dir dir;
    person longer = zhang;
    // The GBK name fills 18 of the 20 bytes checked below. Its tail is what the test expects to
    // outlive the clear.
    longer.name = "欧阳长名字的工程师";  // 18 bytes
    person next = zhao;
    next.name = "Li";
    // The steps are three adds, a salary for position 1, the clear, a new add, the listing, the
    // save and the exit, for 9 steps in all.
    transcript t = run_choices(dir, typed_add(longer) + typed_add(li) + typed_add(wang) +
                                        "5\n1\n200\n30\n9\n" + typed_add(next) + "8\n6\n0\n");
    ASSERT_EQ(t.steps.size(), 9u);
    EXPECT_TRUE(step_is(t, 4,
                        echo_gbk(9) + deleted(1) + deleted(2) + deleted(3) +
                            gbk("现在所有的软件测试工程师资料信息被删除！\n\n")));
    EXPECT_TRUE(step_is(t, 5, add_screen(1)));
    EXPECT_TRUE(step_is(t, 6, listing({next})));
    std::string rec = dir.read("engineer.txt");
    ASSERT_EQ(rec.size(), record::size);
    // The old name's bytes stay after the new NUL; the salary is gone.
    EXPECT_EQ(rec.substr(record::name, 20),
              std::string("Li\0", 3) + gbk(longer.name).substr(3) + std::string(2, '\0'));
    EXPECT_EQ(get_f64(rec, record::salary), 0.0);
    EXPECT_EQ(get_f32(rec, record::reserved_amount), 0.0f);
}

// ---------------------------------------------------------------------------
// Query and listing

const person alice{7, "Alice", "Paris", "Rue", "01", 1980, 1, 2, "100", "100.000000", 20, 1};
const person bob{7, "Bob", "Rome", "Via", "02", 1981, 3, 4, "200", "200.000000", 21, 2};
const person alice9{9, "Alice", "Lyon", "Quai", "03", 1982, 5, 6, "300", "300.000000", 22, 3};

struct query_case {
    const char* typed;   // after the choice, UTF-8
    std::string screen;  // after the echo, UTF-8 prompts and GBK blocks
};

void PrintTo(const query_case& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class Query : public ::testing::TestWithParam<query_case> {};

// The roster: 1 李四 (id 3), 2 Alice (7), 3 Bob (7), 4 Alice (9).
TEST_P(Query, FindsTheFirstMatchOrTellsTheMiss) {
    scratch_dir dir;
    dir.write("engineer.txt", image(li) + image(alice) + image(bob) + image(alice9));
    // The steps are 11, the query, 9 and the exit. Only the query screen is compared.
    transcript t = run_choices(dir, "11\n3\n" + gbk(GetParam().typed) + "\n9\n0\n");
    ASSERT_EQ(t.steps.size(), 4u);
    EXPECT_TRUE(step_is(t, 1, echo_gbk(3) + GetParam().screen));
}

const std::string by_id = gbk(std::string(query_method_u) + query_id_u);
const std::string by_name = gbk(std::string(query_method_u) + query_name_u);

// Names must match exactly: a prefix, a different case or a longer word finds nothing. A miss by
// id prints the not-found message, whereas a miss by name prints nothing after its question. In
// the last case, methods 0, 3 and -1 are each refused with query_again before 2 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, Query,
    ::testing::Values(query_case{"1 3", by_id + block(1, li)},
                      // Two records with id 7: the lower slot is shown.
                      query_case{"1 7", by_id + block(2, alice)},
                      query_case{"1 9", by_id + block(4, alice9)},
                      query_case{"1 5", by_id + gbk(not_found_u)},
                      query_case{"1 -7", by_id + gbk(not_found_u)},
                      query_case{"2 李四", by_name + block(1, li)},
                      // Two records named Alice: the lower slot is shown.
                      query_case{"2 Alice", by_name + block(2, alice)},
                      query_case{"2 Bob", by_name + block(3, bob)},
                      // A miss by name prints nothing.
                      query_case{"2 Ali", by_name}, query_case{"2 alice", by_name},
                      query_case{"2 Alices", by_name}, query_case{"2 李", by_name},
                      query_case{"0 3 -1 2 Bob", gbk(std::string(query_method_u) + query_again_u +
                                                     query_again_u + query_again_u + query_name_u) +
                                                     block(3, bob)}));

TEST(ListDialogue, BlocksOfTypedRecordsInRosterOrder) {
    scratch_dir dir;
    // The steps are three adds, the salary of position 1, the listing, the clear and the exit. The
    // listing is step 4.
    transcript t = run_choices(
        dir, typed_add(zhang) + typed_add(li) + typed_add(wang) + "5\n1\n200\n30\n8\n9\n0\n");
    ASSERT_EQ(t.steps.size(), 7u);
    // Positions, not ids, after 第; no salary line although one was computed.
    EXPECT_TRUE(step_is(t, 4, listing({zhang, li, wang})));
}

// ---------------------------------------------------------------------------
// Sorting

struct sort_case {
    const char* method;  // typed
    std::vector<int> order;
};

void PrintTo(const sort_case& c, std::ostream* os) { *os << '"' << c.method << '"'; }

class SortDialogue : public ::testing::TestWithParam<sort_case> {};

// The ids, names and work years include ties (s2 and s4 share id 3, s3 and s5 share Zed, years 2
// and 10 each repeat). In every expected order below, records with equal keys keep their roster
// order.
const person s1{5, "zeta", "A", "A", "1", 1980, 1, 1, "1", "1.000000", 1, 2};
const person s2{3, "张三", "B", "B", "2", 1980, 1, 1, "1", "1.000000", 1, 10};
const person s3{9, "Zed", "C", "C", "3", 1980, 1, 1, "1", "1.000000", 1, 5};
const person s4{3, "Z", "D", "D", "4", 1980, 1, 1, "1", "1.000000", 1, 10};
const person s5{1, "Zed", "E", "E", "5", 1980, 1, 1, "1", "1.000000", 1, 2};

TEST_P(SortDialogue, ListsInTheNewOrderAndKeepsTheFlag) {
    const std::vector<person> roster = {s1, s2, s3, s4, s5};
    scratch_dir dir;
    std::string file;
    for (const person& p : roster) file += image(p);
    dir.write("engineer.txt", file);
    // Saved, then sorted: the exit rule lets the program end.
    transcript t = run_choices(dir, "11\n6\n7\n" + std::string(GetParam().method) + "\n8\n7\n" +
                                        std::string(GetParam().method) + "\n8\n0\n");
    ASSERT_EQ(t.steps.size(), 7u);
    std::vector<person> sorted;
    for (int k : GetParam().order) sorted.push_back(roster[static_cast<size_t>(k - 1)]);
    EXPECT_TRUE(step_is(t, 3, listing(sorted)));
    // Sorting the sorted roster changes nothing.
    EXPECT_TRUE(step_is(t, 5, listing(sorted)));
    EXPECT_TRUE(step_is(t, 6, gbk(saved_end_u)));
    // The data file keeps the order of the save.
    EXPECT_EQ(dir.read("engineer.txt"), file);
}

// By name, Z comes before Zed, both Zed records come before zeta, and 张三 comes last. In "0 4 -3
// 2", three refused methods lead to the same order as method 2.
INSTANTIATE_TEST_SUITE_P(
    Methods, SortDialogue,
    ::testing::Values(sort_case{"1", {5, 2, 4, 1, 3}},
                      // Latin before GBK, upper before lower case, a prefix first.
                      sort_case{"2", {4, 3, 5, 1, 2}}, sort_case{"3", {2, 4, 3, 1, 5}},
                      sort_case{"0 4 -3 2", {4, 3, 5, 1, 2}}));

// ---------------------------------------------------------------------------
// The salary

struct salary_case {
    const char* what;
    const char* wage;
    int days, years;
    const char* benefit;
    const char* insurance;
    std::string line;    // the value of the result line
    std::string report;  // the value in the report
};

void PrintTo(const salary_case& c, std::ostream* os) { *os << c.what; }

class SalaryDialogue : public ::testing::TestWithParam<salary_case> {};

TEST_P(SalaryDialogue, ComputesStoresAndReports) {
    const salary_case& c = GetParam();
    person p = zhang;
    p.wage_typed = c.wage;
    p.work_days = c.days;
    p.work_years = c.years;
    scratch_dir dir;
    // The steps are the add, the save, the salary, choice 10 and the exit. The report file is read
    // after choice 10 has run.
    transcript t =
        run_choices(dir, typed_add(p) + "6\n5\n1\n" + c.benefit + "\n" + c.insurance + "\n10\n0\n");
    ASSERT_EQ(t.steps.size(), 5u);
    EXPECT_TRUE(step_is(t, 2,
                        echo_gbk(5) + position_prompt("更新", 1) + gbk(salary_figures_u) +
                            gbk(std::string("编号是7的软件测试工程师的薪水是:") + c.line + "\n")));
    // A salary after a save keeps the roster saved.
    EXPECT_TRUE(step_is(t, 4, gbk(saved_end_u)));
    std::string report = dir.read_text("report.txt");
    EXPECT_NE(report.find(gbk(std::string("工程师薪水：") + c.report + "\n")), std::string::npos)
        << readable(report);
    // The saved file was written before the salary: its salary is still 0.
    EXPECT_EQ(get_f64(dir.read("engineer.txt"), record::salary), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, SalaryDialogue,
    ::testing::Values(
        salary_case{"worked example", "300", 22, 5, "200", "30", "447.00", "447.000000"},
        salary_case{"single precision", "123.45", 21, 7, "88.8", "12.34", "293.36", "293.359397"},
        salary_case{"zero", "0", 0, 0, "0", "0", "0.00", "0.000000"},
        salary_case{"negative", "0", 0, 0, "0", "100", "-100.00", "-100.000000"},
        // 300000000 x 10 = 3000000000 wraps to 3000000000 - 2^32 =
        // -1294967296; x 0.9 = -1165470566.4, the nearest binary64
        // being -1165470566.4000000954.
        salary_case{"wrapped days", "0", 300000000, 0, "0", "0", "-1165470566.40",
                    "-1165470566.400000"}));

// Positions 0, 3 and -1 are refused silently for a roster of two. Position 2, li, is chosen, and
// the result line shows li's id, 3.
TEST(SalaryDialogueScreen, PositionsOutOfRangeAreReadSilentlyAndTheIdIsShown) {
    scratch_dir dir;
    transcript t =
        run_choices(dir, typed_add(zhang) + typed_add(li) + "5\n0 3 -1\n2\n200\n30\n6\n0\n");
    ASSERT_EQ(t.steps.size(), 5u);
    // (123.45f + 210 + 14) x 0.9 - 30
    EXPECT_TRUE(step_is(t, 2,
                        echo_gbk(5) + position_prompt("更新", 2) + gbk(salary_figures_u) +
                            gbk("编号是3的软件测试工程师的薪水是:282.70\n")));
    std::string file = dir.read("engineer.txt");
    // Only the chosen record gets a salary; the first record's stays 0.
    EXPECT_EQ(get_f64(record_of(file, 0), record::salary), 0.0);
    // 123.45 as a binary32 is 123.4499969482421875; (123.4499969482421875 +
    // 210 + 14) x 0.9 - 30 in binary64 steps is 282.70499725341796...,
    // whose bits are these.
    EXPECT_EQ(get_f64(record_of(file, 1), record::salary), 0x1.1ab47ab333333p+8);
}

// ---------------------------------------------------------------------------
// Every operation on an empty roster: what it says, and that it reads no
// more than its own answers (the 0 after them reaches the menu).

struct empty_case {
    // answers holds the words typed after the choice, and each must end in a line break. screen is
    // what follows the echo.
    int choice;
    const char* answers;  // typed after the choice
    std::string screen;   // after the echo
};

void PrintTo(const empty_case& c, std::ostream* os) { *os << c.choice << " " << c.answers; }

class EmptyRoster : public ::testing::TestWithParam<empty_case> {};

TEST_P(EmptyRoster, TellsAndReadsOnlyItsOwnAnswers) {
    const empty_case& c = GetParam();
    scratch_dir dir;
    // Exactly two steps must appear: the operation and the final 0. Any extra reading would
    // swallow that 0 or a later word, and the count or the closing message would then differ.
    transcript t = run_choices(dir, num(c.choice) + "\n" + c.answers + "0\n");
    ASSERT_EQ(t.steps.size(), 2u);
    EXPECT_TRUE(step_is(t, 0, echo_gbk(c.choice) + c.screen));
    EXPECT_TRUE(step_is(t, 1, gbk(empty_end_u)));
    EXPECT_EQ(t.run.status, 0);
}

// Choices 2, 4, 5, 8 and 9 print their refusal without reading anything. The sort refuses 0 and 4,
// accepts 2, and then lists nothing.
INSTANTIATE_TEST_SUITE_P(
    Choices, EmptyRoster,
    ::testing::Values(
        empty_case{2, "", gbk("对不起，目前没有工程师的资料可供删除!\n")},
        empty_case{4, "", gbk(no_records_u)}, empty_case{5, "", gbk(no_records_u)},
        empty_case{8, "", gbk(no_records_u)},
        empty_case{9, "", gbk("对不起，目前没有相关的软件测试工程师资料信息可删除!\n\n")},
        // The query and the sort still ask their questions.
        empty_case{3, "1\n5\n", by_id + gbk(not_found_u)}, empty_case{3, "2\nBob\n", by_name},
        empty_case{7, "0\n4\n2\n", gbk(std::string(sort_method_u) + sort_again_u + sort_again_u)}));

// ---------------------------------------------------------------------------
// Text fields that fill their whole width (no NUL), from a foreign data file

std::string full_width_image(int id, const std::string& name, const std::string& place) {
    // A record image is built with empty texts, and then the text fields are overwritten through
    // put_text. The name and place strings are supplied by the caller.
    person p{id, "", "", "", "", 1990, 1, 2, "100", "100.000000", 3, 4};
    std::string rec = image(p);
    put_text(rec, record::name, record::name_width, name);
    put_text(rec, record::native_place, record::native_place_width, place);
    put_text(rec, record::address, record::address_width, std::string(50, 'D'));
    put_text(rec, record::phone, record::phone_width, std::string(22, 'T'));
    return rec;
}

// full_width_person is the same record as the listing is expected to show it, each text exactly as
// written into the file.
person full_width_person(int id, const std::string& name, const std::string& place) {
    return person{
        id,           name, place, std::string(50, 'D'), std::string(22, 'T'), 1990, 1, 2, "100",
        "100.000000", 3,    4};
}

const std::string a20(20, 'A');
const std::string a19(19, 'A');

// Name and place are both 20 bytes in the first record. The listing must show each field alone,
// with nothing carried over from the next field.
TEST(FullWidthTexts, ListShowsEachFieldToItsWidth) {
    scratch_dir dir;
    dir.write("engineer.txt",
              full_width_image(1, a20, std::string(20, 'P')) + full_width_image(2, a19, "Short"));
    transcript t = run_choices(dir, "11\n8\n9\n0\n");
    ASSERT_EQ(t.steps.size(), 4u);
    EXPECT_TRUE(step_is(t, 1,
                        listing({full_width_person(1, a20, std::string(20, 'P')),
                                 full_width_person(2, a19, "Short")})));
}

struct full_query_case {
    const char* what;
    bool with_short_name;  // a second record named with 19 A
    // with_short_name decides whether a second record, named with 19 A, is written after the
    // first.
    std::string typed;
    // found is the position whose block must follow the name question, or 0 when only the question
    // is expected.
    int found;  // position shown, 0 for none
};

void PrintTo(const full_query_case& c, std::ostream* os) { *os << c.what; }

class FullWidthQuery : public ::testing::TestWithParam<full_query_case> {};

// The steps are 11, the name query, 9 and the exit. The record is made of texts without
// terminating NULs, so a name compared beyond its 20 bytes would take in the place that follows.
TEST_P(FullWidthQuery, NameOfTwentyBytesIsNeverMatchedPastItsField) {
    const full_query_case& c = GetParam();
    const person first = full_width_person(1, a20, "PLACE");
    const person second = full_width_person(2, a19, "Short");
    std::string file = full_width_image(1, a20, "PLACE");
    if (c.with_short_name) file += full_width_image(2, a19, "Short");
    scratch_dir dir;
    dir.write("engineer.txt", file);
    transcript t = run_choices(dir, "11\n3\n2\n" + c.typed + "\n9\n0\n");
    ASSERT_EQ(t.steps.size(), 4u);
    std::string shown = c.found == 0 ? "" : block(c.found, c.found == 1 ? first : second);
    EXPECT_TRUE(step_is(t, 1, echo_gbk(3) + by_name + shown));
    EXPECT_EQ(t.run.status, 0);
}

// The case with 20 A followed by PLACE types the bytes the name and place would form if read as
// one string, and it must still find nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, FullWidthQuery,
    ::testing::Values(full_query_case{"19 bytes alone", false, a19, 0},
                      // A typed word is kept to 19 bytes: it cannot equal 20.
                      full_query_case{"20 bytes alone", false, a20, 0},
                      full_query_case{"name and place run together", false, a20 + "PLACE", 0},
                      full_query_case{"19 bytes find the short name", true, a19, 2}));

TEST(FullWidthTexts, SortByNameComparesTwentyBytesOnly) {
    scratch_dir dir;
    // Two equal 20-byte names whose native places would reorder them if the
    // comparison ran on into the next field, and a 19-byte prefix.
    dir.write("engineer.txt", full_width_image(1, a20, "Z") + full_width_image(2, a20, "B") +
                                  full_width_image(3, a19, "M") +
                                  full_width_image(4, a19 + "B", "A"));
    // The steps are 11, the sort by name, the listing, 9 and the exit. The listing is step 2.
    transcript t = run_choices(dir, "11\n7\n2\n8\n9\n0\n");
    ASSERT_EQ(t.steps.size(), 5u);
    EXPECT_TRUE(
        step_is(t, 2,
                listing({full_width_person(3, a19, "M"), full_width_person(1, a20, "Z"),
                         full_width_person(2, a20, "B"), full_width_person(4, a19 + "B", "A")})));
}

}  // namespace
