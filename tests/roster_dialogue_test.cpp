// The roster operations through the real program: adding, modifying,
// deleting, clearing, the query and the listing, sorting, the salary, and
// the exit rule after each of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "dialogue.h"
#include "salary_reference.h"

namespace {

// ---------------------------------------------------------------------------
// Engineers as the dialogue takes them and shows them

struct person {
    int id;
    std::string name, place, address, phone;  // UTF-8
    int year, month, day;
    std::string wage_typed, wage_shown;
    int days, years;
};

const person zhang{7, "张三", "北京", "海淀区学院路1号", "13800001111", 1980, 5, 3, "300", "300.000000", 22, 5};
const person li{3, "李四", "上海", "浦东新区", "021-5555", 1975, 12, 31, "123.45", "123.449997", 21, 7};
const person wang{1999, "Wang", "广州", "天河路", "020-8888", 2000, 2, 29, "800", "800.000000", 20, 10};
const person zhao{12, "赵六", "天津", "和平路", "022-1234", 1990, 6, 15, "1000.5", "1000.500000", 23, 2};

std::string num(long long v) { return std::to_string(v); }

// The answers of the field dialogue, as typed (GBK).
std::string typed_fields(const person& p) {
    return gbk(p.name + "\n" + p.place + "\n" + p.address + "\n" + p.phone + "\n" + num(p.year) + " " +
               num(p.month) + " " + num(p.day) + "\n" + p.wage_typed + "\n" + num(p.days) + "\n" + num(p.years) + "\n");
}

// Choice 1 and every answer of the add dialogue.
std::string typed_add(const person& p) { return "1\n" + num(p.id) + "\n" + typed_fields(p); }

// What the field dialogue prints, with the messages of the birth-date
// loops (UTF-8) between the date and its line break.
std::string field_prompts(const std::string& birth_messages = "") {
    return gbk("姓名：\n籍贯：\n地址：\n电话：\n出生年月:" + birth_messages + "\n基本工资:\n月有效工作日天数:\n工作年限:\n");
}

// The screen of choice 1 when the record becomes number `position`;
// `after_id` is what follows the id prompt.
std::string add_screen(int position, const std::string& after_id = "\n", const std::string& birth_messages = "") {
    return echo_gbk(1) + gbk("请输入第" + num(position) + "位软件测试工程师资料信息：\n编号:" + after_id) +
           field_prompts(birth_messages);
}

// The display block of `p` at `position`.
std::string block(int position, const person& p) {
    return gbk("第" + num(position) + "位软件测试工程师资料信息：\n编号:" + num(p.id) + "\n姓名：" + p.name +
               "\n籍贯：" + p.place + "\n地址：" + p.address + "\n电话：" + p.phone + "\n出生年月:" + num(p.year) +
               "年" + num(p.month) + "月" + num(p.day) + "日\n基本工资:" + p.wage_shown + "\n月有效工作日天数:" +
               num(p.days) + "\n工作年限:" + num(p.years) + "\n\n");
}

const std::string separator = std::string(58, '-') + "\n";

// The screen of choice 8 listing `roster` in this order.
std::string listing(const std::vector<person>& roster) {
    std::string s = echo_gbk(8);
    for (size_t k = 0; k < roster.size(); ++k) s += separator + block(static_cast<int>(k + 1), roster[k]);
    return s;
}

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

std::string deleted(int position) { return gbk("第" + num(position) + "位软件测试工程师资料信息已被删除！\n\n"); }
std::string position_prompt(const char* verb, int count) {
    return gbk(std::string("请输入要") + verb + "第几位工程师的资料(1-" + num(count) + "):\n");
}

// ---------------------------------------------------------------------------
// Transcripts

// The output split at each menu: steps[i] is what the (i+1)-th choice
// printed after the prompt.  Output before the first menu is a failure.
struct transcript {
    run_result run;
    std::vector<std::string> steps;
};

transcript run_choices(const scratch_dir& dir, const std::string& input) {
    transcript t;
    t.run = run_program(dir, input);
    const std::string marker = menu_gbk() + prompt_gbk();
    const std::string& out = t.run.out;
    size_t at = out.find(marker);
    EXPECT_EQ(at, 0u) << "output before the first menu";
    while (at != std::string::npos) {
        size_t from = at + marker.size();
        at = out.find(marker, from);
        t.steps.push_back(out.substr(from, at == std::string::npos ? std::string::npos : at - from));
    }
    return t;
}

std::string readable(const std::string& gbk_bytes) {
    try {
        return utf8(gbk_bytes);
    } catch (...) {
        return gbk_bytes;
    }
}

::testing::AssertionResult same_screen(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n--- shown ---\n"
                                         << readable(actual) << "\n--- expected ---\n"
                                         << readable(expected);
}

// The step `k` of `t`, or a failure when the run has fewer steps.
::testing::AssertionResult step_is(const transcript& t, size_t k, const std::string& expected) {
    if (k >= t.steps.size()) {
        return ::testing::AssertionFailure() << "the run has " << t.steps.size() << " steps, not " << k + 1;
    }
    return same_screen(t.steps[k], expected);
}

// ---------------------------------------------------------------------------
// Record images for the data file (160 bytes, little-endian)

void put_u32(std::string& rec, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) rec[off + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_i32(std::string& rec, size_t off, int32_t v) { put_u32(rec, off, static_cast<uint32_t>(v)); }
void put_f32(std::string& rec, size_t off, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put_u32(rec, off, bits);
}
void put_f64(std::string& rec, size_t off, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    put_u32(rec, off, static_cast<uint32_t>(bits));
    put_u32(rec, off + 4, static_cast<uint32_t>(bits >> 32));
}
// The text's bytes, then `rest` repeated to the end of the field.
void put_text(std::string& rec, size_t off, size_t width, const std::string& bytes, char rest = '\0') {
    EXPECT_LE(bytes.size(), width);
    for (size_t i = 0; i < width; ++i) rec[off + i] = i < bytes.size() ? bytes[i] : rest;
    if (bytes.size() < width) rec[off + bytes.size()] = '\0';
}

uint32_t get_u32(const std::string& rec, size_t off) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(rec.at(off + static_cast<size_t>(i)));
    return v;
}
int32_t get_i32(const std::string& rec, size_t off) { return static_cast<int32_t>(get_u32(rec, off)); }
float get_f32(const std::string& rec, size_t off) {
    uint32_t bits = get_u32(rec, off);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
double get_f64(const std::string& rec, size_t off) {
    uint64_t bits = (static_cast<uint64_t>(get_u32(rec, off + 4)) << 32) | get_u32(rec, off);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

const size_t record_size = 160;
const size_t off_id = 0, off_wage = 4, off_days = 8, off_years = 12, off_reserved = 16, off_gap1 = 20,
             off_salary = 24, off_name = 32, off_place = 52, off_address = 72, off_phone = 122, off_year = 144,
             off_month = 148, off_day = 152, off_gap2 = 156;

// Extra contents of an image: the fields no dialogue asks, and a fill for
// the bytes after each text's NUL.
struct hidden {
    double salary = 0;
    float reserved = 0;
    uint32_t gaps = 0;
    char rest = '\0';
};

std::string image(const person& p, const hidden& h = {}) {
    std::string rec(record_size, '\0');
    put_i32(rec, off_id, p.id);
    put_f32(rec, off_wage, std::stof(p.wage_typed));
    put_i32(rec, off_days, p.days);
    put_i32(rec, off_years, p.years);
    put_f32(rec, off_reserved, h.reserved);
    put_u32(rec, off_gap1, h.gaps);
    put_f64(rec, off_salary, h.salary);
    put_text(rec, off_name, 20, gbk(p.name), h.rest);
    put_text(rec, off_place, 20, gbk(p.place), h.rest);
    put_text(rec, off_address, 50, gbk(p.address), h.rest);
    put_text(rec, off_phone, 22, gbk(p.phone), h.rest);
    put_i32(rec, off_year, p.year);
    put_i32(rec, off_month, p.month);
    put_i32(rec, off_day, p.day);
    put_u32(rec, off_gap2, h.gaps);
    return rec;
}

std::string record_of(const std::string& file, size_t k) { return file.substr(k * record_size, record_size); }

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// ---------------------------------------------------------------------------
// Adding

TEST(AddDialogue, OneRecordWholeTranscript) {
    scratch_dir dir;
    run_result r = run_program(dir, typed_add(zhang) + "8\n0\n6\n0\n");
    std::string menu = menu_gbk() + prompt_gbk();
    EXPECT_TRUE(same_screen(r.out, menu + add_screen(1) + menu + listing({zhang}) + menu + gbk(unsaved_u) + menu +
                                       echo_gbk(6) + gbk(save_done_u) + menu + gbk(saved_end_u)));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("engineer.txt"), image(zhang));
}

struct id_case {
    const char* typed;
    std::string after_id;  // UTF-8
    int stored;
};

void PrintTo(const id_case& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class IdLoop : public ::testing::TestWithParam<id_case> {};

// A bad id is told and asked again until one is from 1 to 1999; the line
// break after the id comes only when the first one passed.
TEST_P(IdLoop, AsksUntilTheIdIsInRange) {
    scratch_dir dir;
    person p = zhang;
    transcript t = run_choices(dir, "1\n" + std::string(GetParam().typed) + "\n" + typed_fields(p) + "8\n9\n0\n");
    EXPECT_TRUE(step_is(t, 0, add_screen(1, GetParam().after_id)));
    p.id = GetParam().stored;
    EXPECT_TRUE(step_is(t, 1, listing({p})));
    EXPECT_EQ(t.steps.size(), 4u);
}

const std::string bad_id = bad_id_u;

INSTANTIATE_TEST_SUITE_P(
    Ids, IdLoop,
    ::testing::Values(id_case{"7", "\n", 7}, id_case{"1", "\n", 1}, id_case{"1999", "\n", 1999},
                      id_case{"2000 5", bad_id_u, 5}, id_case{"0 1", bad_id_u, 1},
                      id_case{"0 5000 7", bad_id + bad_id, 7},
                      id_case{"-1 2000 -5 1999", bad_id + bad_id + bad_id, 1999}));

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
    std::string typed = gbk(p.name + "\n" + p.place + "\n" + p.address + "\n" + p.phone + "\n") + c.typed + "\n" +
                        p.wage_typed + "\n" + num(p.days) + "\n" + num(p.years) + "\n";
    scratch_dir dir;
    transcript t = run_choices(dir, "1\n" + num(p.id) + "\n" + typed + "8\n9\n0\n");
    std::string messages;
    for (const char* m : c.messages) messages += m;
    EXPECT_TRUE(step_is(t, 0, add_screen(1, "\n", messages)));
    p.year = c.year;
    p.month = c.month;
    p.day = c.day;
    EXPECT_TRUE(step_is(t, 1, listing({p})));
    EXPECT_EQ(t.steps.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, BirthDate,
    ::testing::Values(
        birth_case{"1990 6 15", {}, 1990, 6, 15}, birth_case{"1901 1 1", {}, 1901, 1, 1},
        birth_case{"2006 12 31", {}, 2006, 12, 31}, birth_case{"2000 2 29", {}, 2000, 2, 29},
        birth_case{"1990\n6\n15", {}, 1990, 6, 15},
        // A bad year discards the month and day typed with it.
        birth_case{"1800 6 15 1990 6 15", {bad_year_u, bad_month_u, bad_day_u}, 1990, 6, 15},
        birth_case{"1900 6 15 1901 7 16", {bad_year_u, bad_month_u, bad_day_u}, 1901, 7, 16},
        birth_case{"2007 1 1 2100 2006 3 4", {bad_year_u, bad_year_u, bad_month_u, bad_day_u}, 2006, 3, 4},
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

TEST(AddDialogue, SecondWordOfANameAnswersTheNativePlace) {
    scratch_dir dir;
    std::string typed = gbk("1\n7\n张 三\n海淀\n13800\n1980 5 3\n300\n22\n5\n");
    transcript t = run_choices(dir, typed + "8\n9\n0\n");
    EXPECT_TRUE(step_is(t, 0, add_screen(1)));
    person p = zhang;
    p.name = "张";
    p.place = "三";
    p.address = "海淀";
    p.phone = "13800";
    EXPECT_TRUE(step_is(t, 1, listing({p})));
}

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
    EXPECT_EQ(dir.read("engineer.txt").size(), 10 * record_size);
}

// ---------------------------------------------------------------------------
// Modifying

TEST(ModifyDialogue, ReadsPositionsSilentlyAndKeepsIdAndSalary) {
    scratch_dir dir;
    session s(dir);
    s.send(typed_add(zhang) + typed_add(li) + typed_add(wang) + "5\n2\n200\n30\n6\n");
    ASSERT_TRUE(s.wait_for(gbk(save_done_u)));
    std::string before = dir.read("engineer.txt");
    s.send("4\n0 4 -2 2\n" + typed_fields(zhao) + "8\n0\n6\n0\n");
    run_result r = s.finish();
    std::string after = dir.read("engineer.txt");

    std::string menu = menu_gbk() + prompt_gbk();
    person changed = zhao;
    changed.id = li.id;
    std::string expected_tail = menu + echo_gbk(4) + position_prompt("更新", 3) + gbk("你当前更新的软件测试工程师编号是3:\n") +
                                field_prompts() + menu + listing({zhang, changed, wang}) +
                                // Saved, then modified: the exit rule warns.
                                menu + gbk(unsaved_u) + menu + echo_gbk(6) + gbk(save_done_u) + menu + gbk(saved_end_u);
    ASSERT_GE(r.out.size(), expected_tail.size());
    EXPECT_TRUE(same_screen(r.out.substr(r.out.size() - expected_tail.size()), expected_tail));
    EXPECT_EQ(r.status, 0);

    ASSERT_EQ(before.size(), 3 * record_size);
    ASSERT_EQ(after.size(), 3 * record_size);
    EXPECT_EQ(record_of(after, 0), record_of(before, 0));
    EXPECT_EQ(record_of(after, 2), record_of(before, 2));
    std::string second = record_of(after, 1);
    EXPECT_EQ(get_i32(second, off_id), 3);
    EXPECT_EQ(get_f64(second, off_salary), get_f64(record_of(before, 1), off_salary));
    EXPECT_NE(get_f64(second, off_salary), 0.0);
    EXPECT_EQ(get_f32(second, off_wage), 1000.5f);
    EXPECT_EQ(get_i32(second, off_days), zhao.days);
    EXPECT_EQ(get_i32(second, off_month), zhao.month);
}

class EmptyRoster : public ::testing::TestWithParam<int> {};

// Modify and salary have no record to ask for: a message, and nothing read.
TEST_P(EmptyRoster, ModifyAndSalaryTellAndReadNothing) {
    scratch_dir dir;
    transcript t = run_choices(dir, num(GetParam()) + "\n0\n");
    ASSERT_EQ(t.steps.size(), 2u);
    EXPECT_TRUE(step_is(t, 0, echo_gbk(GetParam()) + gbk(no_records_u)));
    EXPECT_TRUE(step_is(t, 1, gbk(empty_end_u)));
    EXPECT_EQ(t.run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Choices, EmptyRoster, ::testing::Values(4, 5));

// ---------------------------------------------------------------------------
// Deleting and clearing

struct delete_case {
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
        hidden h;
        h.salary = 1000.25 * static_cast<double>(k + 1);
        h.reserved = 0.5f + static_cast<float>(k);
        h.gaps = 0xA5A50000u + static_cast<uint32_t>(k);
        h.rest = static_cast<char>('a' + k);
        images.push_back(image(roster[k], h));
    }
    scratch_dir dir;
    dir.write("engineer.txt", images[0] + images[1] + images[2]);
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

INSTANTIATE_TEST_SUITE_P(Positions, DeleteOne,
                         ::testing::Values(delete_case{"2", 2, {1, 3}}, delete_case{"3", 3, {1, 2}},
                                           delete_case{"0 4 1", 1, {2, 3}}, delete_case{"-1 99 3", 3, {1, 2}}));

TEST(DeleteDialogue, EmptyRosterTellsAndReadsNothing) {
    scratch_dir dir;
    transcript t = run_choices(dir, "2\n0\n");
    ASSERT_EQ(t.steps.size(), 2u);
    EXPECT_TRUE(step_is(t, 0, echo_gbk(2) + gbk("对不起，目前没有工程师的资料可供删除!\n")));
    EXPECT_TRUE(step_is(t, 1, gbk(empty_end_u)));
}

TEST(DeleteDialogue, NewRecordInheritsTheSalaryLeftInItsSlot) {
    scratch_dir dir;
    // The salary of the third record, then delete the first: the third slot
    // still holds the third record, and the new record lands there.
    transcript t = run_choices(dir, typed_add(zhang) + typed_add(li) + typed_add(wang) + "5\n3\n200\n30\n2\n1\n" +
                                        typed_add(zhao) + "6\n10\n0\n");
    ASSERT_EQ(t.steps.size(), 9u);
    EXPECT_TRUE(step_is(t, 3, echo_gbk(5) + position_prompt("更新", 3) + gbk(salary_figures_u) +
                                  gbk("编号是1999的软件测试工程师的薪水是:888.00\n")));
    EXPECT_TRUE(step_is(t, 5, add_screen(3)));
    std::string file = dir.read("engineer.txt");
    ASSERT_EQ(file.size(), 3 * record_size);
    EXPECT_EQ(get_i32(record_of(file, 2), off_id), zhao.id);
    EXPECT_EQ(get_f64(record_of(file, 2), off_salary), 888.0);
    EXPECT_EQ(get_f64(record_of(file, 1), off_salary), 888.0);
    std::string report = dir.read_text("report.txt");
    EXPECT_NE(report.find(gbk("工程师编号：12\n工程师姓名：赵六\n工程师籍贯：天津\n工程师工作天数：23\n工程师薪水：888.000000\n")),
              std::string::npos)
        << readable(report);
}

TEST(ClearDialogue, ClearsEveryRecordThenANewOneStartsFresh) {
    scratch_dir dir;
    person longer = zhang;
    longer.name = "欧阳长名字的工程师";  // 18 bytes
    person next = zhao;
    next.name = "Li";
    transcript t = run_choices(dir, typed_add(longer) + typed_add(li) + typed_add(wang) + "5\n1\n200\n30\n9\n" +
                                        typed_add(next) + "8\n6\n0\n");
    ASSERT_EQ(t.steps.size(), 9u);
    EXPECT_TRUE(step_is(t, 4, echo_gbk(9) + deleted(1) + deleted(2) + deleted(3) +
                                  gbk("现在所有的软件测试工程师资料信息被删除！\n\n")));
    EXPECT_TRUE(step_is(t, 5, add_screen(1)));
    EXPECT_TRUE(step_is(t, 6, listing({next})));
    std::string rec = dir.read("engineer.txt");
    ASSERT_EQ(rec.size(), record_size);
    // The old name's bytes stay after the new NUL; the salary is gone.
    EXPECT_EQ(rec.substr(off_name, 20), std::string("Li\0", 3) + gbk(longer.name).substr(3) + std::string(2, '\0'));
    EXPECT_EQ(get_f64(rec, off_salary), 0.0);
    EXPECT_EQ(get_f32(rec, off_reserved), 0.0f);
}

TEST(ClearDialogue, EmptyRosterTells) {
    scratch_dir dir;
    transcript t = run_choices(dir, "9\n0\n");
    ASSERT_EQ(t.steps.size(), 2u);
    EXPECT_TRUE(step_is(t, 0, echo_gbk(9) + gbk("对不起，目前没有相关的软件测试工程师资料信息可删除!\n\n")));
    EXPECT_TRUE(step_is(t, 1, gbk(empty_end_u)));
}

// ---------------------------------------------------------------------------
// Query and listing

const person alice{7, "Alice", "Paris", "Rue", "01", 1980, 1, 2, "100", "100.000000", 20, 1};
const person bob{7, "Bob", "Rome", "Via", "02", 1981, 3, 4, "200", "200.000000", 21, 2};
const person alice9{9, "Alice", "Lyon", "Quai", "03", 1982, 5, 6, "300", "300.000000", 22, 3};

struct query_case {
    const char* typed;    // after the choice, UTF-8
    std::string screen;   // after the echo, UTF-8 prompts and GBK blocks
};

void PrintTo(const query_case& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class Query : public ::testing::TestWithParam<query_case> {};

// The roster: 1 李四 (id 3), 2 Alice (7), 3 Bob (7), 4 Alice (9).
TEST_P(Query, FindsTheFirstMatchOrTellsTheMiss) {
    scratch_dir dir;
    dir.write("engineer.txt", image(li) + image(alice) + image(bob) + image(alice9));
    transcript t = run_choices(dir, "11\n3\n" + gbk(GetParam().typed) + "\n9\n0\n");
    ASSERT_EQ(t.steps.size(), 4u);
    EXPECT_TRUE(step_is(t, 1, echo_gbk(3) + GetParam().screen));
}

const std::string by_id = gbk(std::string(query_method_u) + query_id_u);
const std::string by_name = gbk(std::string(query_method_u) + query_name_u);

INSTANTIATE_TEST_SUITE_P(
    Cases, Query,
    ::testing::Values(
        query_case{"1 3", by_id + block(1, li)},
        // Two records with id 7: the lower slot is shown.
        query_case{"1 7", by_id + block(2, alice)}, query_case{"1 9", by_id + block(4, alice9)},
        query_case{"1 5", by_id + gbk(not_found_u)}, query_case{"1 -7", by_id + gbk(not_found_u)},
        query_case{"2 李四", by_name + block(1, li)},
        // Two records named Alice: the lower slot is shown.
        query_case{"2 Alice", by_name + block(2, alice)}, query_case{"2 Bob", by_name + block(3, bob)},
        // A miss by name prints nothing.
        query_case{"2 Ali", by_name}, query_case{"2 alice", by_name}, query_case{"2 Alices", by_name},
        query_case{"2 李", by_name},
        query_case{"0 3 -1 2 Bob", gbk(std::string(query_method_u) + query_again_u + query_again_u + query_again_u +
                                       query_name_u) +
                                       block(3, bob)}));

TEST(QueryDialogue, EmptyRosterStillAsks) {
    scratch_dir dir;
    transcript t = run_choices(dir, "3\n1\n5\n3\n2\nBob\n0\n");
    ASSERT_EQ(t.steps.size(), 3u);
    EXPECT_TRUE(step_is(t, 0, echo_gbk(3) + by_id + gbk(not_found_u)));
    EXPECT_TRUE(step_is(t, 1, echo_gbk(3) + by_name));
    EXPECT_TRUE(step_is(t, 2, gbk(empty_end_u)));
}

TEST(ListDialogue, EmptyRosterTells) {
    scratch_dir dir;
    transcript t = run_choices(dir, "8\n0\n");
    ASSERT_EQ(t.steps.size(), 2u);
    EXPECT_TRUE(step_is(t, 0, echo_gbk(8) + gbk(no_records_u)));
}

TEST(ListDialogue, BlocksOfTypedRecordsInRosterOrder) {
    scratch_dir dir;
    transcript t = run_choices(dir, typed_add(zhang) + typed_add(li) + typed_add(wang) + "5\n1\n200\n30\n8\n9\n0\n");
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

INSTANTIATE_TEST_SUITE_P(Methods, SortDialogue,
                         ::testing::Values(sort_case{"1", {5, 2, 4, 1, 3}},
                                           // Latin before GBK, upper before lower case, a prefix first.
                                           sort_case{"2", {4, 3, 5, 1, 2}}, sort_case{"3", {2, 4, 3, 1, 5}},
                                           sort_case{"0 4 -3 2", {4, 3, 5, 1, 2}}));

TEST(SortDialogueScreen, AsksTheMethodAgainAndPrintsNothingElse) {
    scratch_dir dir;
    transcript t = run_choices(dir, "7\n0\n4\n2\n0\n");
    ASSERT_EQ(t.steps.size(), 2u);
    EXPECT_TRUE(step_is(t, 0, echo_gbk(7) + gbk(std::string(sort_method_u) + sort_again_u + sort_again_u)));
    EXPECT_TRUE(step_is(t, 1, gbk(empty_end_u)));
}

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
    p.days = c.days;
    p.years = c.years;
    scratch_dir dir;
    transcript t = run_choices(dir, typed_add(p) + "6\n5\n1\n" + c.benefit + "\n" + c.insurance + "\n10\n0\n");
    ASSERT_EQ(t.steps.size(), 5u);
    EXPECT_TRUE(step_is(t, 2, echo_gbk(5) + position_prompt("更新", 1) + gbk(salary_figures_u) +
                                  gbk(std::string("编号是7的软件测试工程师的薪水是:") + c.line + "\n")));
    // A salary after a save keeps the roster saved.
    EXPECT_TRUE(step_is(t, 4, gbk(saved_end_u)));
    std::string report = dir.read_text("report.txt");
    EXPECT_NE(report.find(gbk(std::string("工程师薪水：") + c.report + "\n")), std::string::npos) << readable(report);
    // The saved file was written before the salary: its salary is still 0.
    EXPECT_EQ(get_f64(dir.read("engineer.txt"), off_salary), 0.0);
}

const double wrapped_salary = reference_salary(300000000, 0.0f, 0, 0.0f, 0.0f);

INSTANTIATE_TEST_SUITE_P(
    Figures, SalaryDialogue,
    ::testing::Values(salary_case{"worked example", "300", 22, 5, "200", "30", "447.00", "447.000000"},
                      salary_case{"single precision", "123.45", 21, 7, "88.8", "12.34", "293.36", "293.359397"},
                      salary_case{"zero", "0", 0, 0, "0", "0", "0.00", "0.000000"},
                      salary_case{"negative", "0", 0, 0, "0", "100", "-100.00", "-100.000000"},
                      // 300000000 x 10 = 3000000000 wraps to -1294967296.
                      salary_case{"wrapped days", "0", 300000000, 0, "0", "0", fixed(wrapped_salary, 2),
                                  fixed(wrapped_salary, 6)}));

TEST(SalaryDialogueScreen, PositionsOutOfRangeAreReadSilentlyAndTheIdIsShown) {
    scratch_dir dir;
    transcript t = run_choices(dir, typed_add(zhang) + typed_add(li) + "5\n0 3 -1\n2\n200\n30\n6\n0\n");
    ASSERT_EQ(t.steps.size(), 5u);
    // (123.45f + 210 + 14) x 0.9 - 30
    EXPECT_TRUE(step_is(t, 2, echo_gbk(5) + position_prompt("更新", 2) + gbk(salary_figures_u) +
                                  gbk("编号是3的软件测试工程师的薪水是:282.70\n")));
    std::string file = dir.read("engineer.txt");
    EXPECT_EQ(get_f64(record_of(file, 0), off_salary), 0.0);
    EXPECT_EQ(get_f64(record_of(file, 1), off_salary), reference_salary(21, 123.45f, 7, 200.0f, 30.0f));
}

// ---------------------------------------------------------------------------
// The exit rule after each operation

struct exit_case {
    const char* what;
    std::string after_save;  // the choices after two adds and a save
    bool still_saved;
};

void PrintTo(const exit_case& c, std::ostream* os) { *os << c.what; }

class ExitRule : public ::testing::TestWithParam<exit_case> {};

TEST_P(ExitRule, OnlyEditsResetTheSavedFlag) {
    scratch_dir dir;
    std::string input = typed_add(zhang) + typed_add(li) + "6\n" + GetParam().after_save + "0\n6\n0\n";
    run_result r = run_program(dir, input);
    std::string menu = menu_gbk() + prompt_gbk();
    std::string tail = GetParam().still_saved
                           ? menu + gbk(saved_end_u)
                           : menu + gbk(unsaved_u) + menu + echo_gbk(6) + gbk(save_done_u) + menu + gbk(saved_end_u);
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_TRUE(same_screen(r.out.substr(r.out.size() - tail.size()), tail));
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ExitRule,
    ::testing::Values(exit_case{"sort", "7\n2\n", true}, exit_case{"salary", "5\n1\n200\n30\n", true},
                      exit_case{"list", "8\n", true}, exit_case{"query", "3\n1\n7\n", true},
                      exit_case{"report", "10\n", true}, exit_case{"load", "11\n", true},
                      exit_case{"query by name", "3\n2\nnobody\n", true},
                      exit_case{"add", typed_add(wang), false}, exit_case{"delete", "2\n1\n", false},
                      exit_case{"modify", "4\n1\n" + typed_fields(wang), false},
                      // The load brings the records back without touching the flag
                      // that the clear reset.
                      exit_case{"clear", "9\n11\n", false}));

class RefusalOnEmptyRoster : public ::testing::TestWithParam<int> {};

// A save of the empty roster sets the flag; an operation that finds no
// record must leave it set.  Records then put in the data file are loaded
// (a load keeps the flag), and the exit rule shows what the flag was.
TEST_P(RefusalOnEmptyRoster, KeepsTheSavedFlag) {
    scratch_dir dir;
    session s(dir);
    s.send("6\n");
    ASSERT_TRUE(s.wait_for(gbk(save_done_u)));
    ASSERT_TRUE(s.wait_for(prompt_gbk(), 2));
    dir.write("engineer.txt", image(zhang));
    s.send(num(GetParam()) + "\n11\n0\n");
    run_result r = s.finish();
    std::string tail = menu_gbk() + prompt_gbk() + echo_gbk(11) + menu_gbk() + prompt_gbk() + gbk(saved_end_u);
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_TRUE(same_screen(r.out.substr(r.out.size() - tail.size()), tail));
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Choices, RefusalOnEmptyRoster, ::testing::Values(2, 4, 5, 9));

TEST(ExitRuleWithoutSave, LoadedRecordsCountAsUnsaved) {
    scratch_dir dir;
    dir.write("engineer.txt", image(zhang));
    transcript t = run_choices(dir, "11\n0\n9\n0\n");
    ASSERT_EQ(t.steps.size(), 4u);
    EXPECT_TRUE(step_is(t, 0, echo_gbk(11)));
    EXPECT_TRUE(step_is(t, 1, gbk(unsaved_u)));
    // Cleared: an empty roster ends the program although nothing was saved.
    EXPECT_TRUE(step_is(t, 3, gbk(empty_end_u)));
}

TEST(ExitRuleWithoutSave, DeletingTheOnlyRecordEndsWithoutASave) {
    scratch_dir dir;
    transcript t = run_choices(dir, typed_add(zhang) + "2\n1\n0\n");
    ASSERT_EQ(t.steps.size(), 3u);
    EXPECT_TRUE(step_is(t, 1, echo_gbk(2) + position_prompt("删除", 1) + deleted(1)));
    EXPECT_TRUE(step_is(t, 2, gbk(empty_end_u)));
    EXPECT_FALSE(dir.exists("engineer.txt"));
}

// ---------------------------------------------------------------------------
// Text fields that fill their whole width (no NUL), from a foreign data file

std::string full_width_image(int id, const std::string& name, const std::string& place) {
    person p{id, "", "", "", "", 1990, 1, 2, "100", "100.000000", 3, 4};
    std::string rec = image(p);
    put_text(rec, off_name, 20, name);
    put_text(rec, off_place, 20, place);
    put_text(rec, off_address, 50, std::string(50, 'D'));
    put_text(rec, off_phone, 22, std::string(22, 'T'));
    return rec;
}

person full_width_person(int id, const std::string& name, const std::string& place) {
    return person{id, name, place, std::string(50, 'D'), std::string(22, 'T'), 1990, 1, 2, "100", "100.000000", 3, 4};
}

const std::string a20(20, 'A');
const std::string a19(19, 'A');

TEST(FullWidthTexts, ListShowsEachFieldToItsWidth) {
    scratch_dir dir;
    dir.write("engineer.txt", full_width_image(1, a20, std::string(20, 'P')) + full_width_image(2, a19, "Short"));
    transcript t = run_choices(dir, "11\n8\n9\n0\n");
    ASSERT_EQ(t.steps.size(), 4u);
    EXPECT_TRUE(step_is(t, 1, listing({full_width_person(1, a20, std::string(20, 'P')),
                                       full_width_person(2, a19, "Short")})));
}

struct full_query_case {
    const char* what;
    bool with_short_name;  // a second record named with 19 A
    std::string typed;
    int found;  // position shown, 0 for none
};

void PrintTo(const full_query_case& c, std::ostream* os) { *os << c.what; }

class FullWidthQuery : public ::testing::TestWithParam<full_query_case> {};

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
                                  full_width_image(3, a19, "M") + full_width_image(4, a19 + "B", "A"));
    transcript t = run_choices(dir, "11\n7\n2\n8\n9\n0\n");
    ASSERT_EQ(t.steps.size(), 5u);
    EXPECT_TRUE(step_is(t, 2, listing({full_width_person(3, a19, "M"), full_width_person(1, a20, "Z"),
                                       full_width_person(2, a20, "B"), full_width_person(4, a19 + "B", "A")})));
}

}  // namespace
