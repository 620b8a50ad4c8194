// Saving, loading and the report through the real program: the bytes that
// reach "engineer.txt" and "report.txt", what the user is told, and that no
// failure loses the last good data file or claims a success.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <map>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "dialogue.h"
#include "ending.h"
#include "file_mode.h"
#include "records.h"
#include "text_search.h"

namespace {

const person zhang{
    7, "张三", "湖北", "wuhan-road-1", "13800000000", 1980, 1, 2, "300", "300.000000", 22, 5};
const person li{
    12, "李四", "广东", "guangzhou-2", "13911112222", 1990, 12, 31, "4500", "4500.000000", 20, 3};
const person wang{3, "wang", "shanghai", "pudong-3",    "021-5555", 2000,
                  2, 29,     "1234",     "1234.000000", 26,         10};

// What one menu choice puts on the screen, from the prompt it answered to
// the prompt after it.
std::string screen(int choice, const std::string& shown) {
    return prompt_gbk() + echo_gbk(choice) + shown + menu_gbk() + prompt_gbk();
}

// How many records the listing (choice 8) showed: each comes after its
// separator line.
size_t listed(const std::string& out) {
    return count_of(out,
                    "----------------------------------------------------------\n" + gbk("第"));
}

std::vector<std::string> sorted_names(const scratch_dir& dir) {
    std::vector<std::string> n = dir.names();
    std::sort(n.begin(), n.end());
    return n;
}

const std::string report_separator = "---------------------------------------------\n";

std::string report_block(const std::string& id, const std::string& name,
                         const std::string& native_place, const std::string& work_days,
                         const std::string& salary) {
    return report_separator + gbk("工程师编号：") + id + "\n" + gbk("工程师姓名：") + name + "\n" +
           gbk("工程师籍贯：") + native_place + "\n" + gbk("工程师工作天数：") + work_days + "\n" +
           gbk("工程师薪水：") + salary + "\n" + report_separator;
}

std::string printed(double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// What a save says on standard error when it kept a file this run never
// read, and what a load says when it left part of the file out.
std::string backup_told(int records, const std::string& name) {
    return gbk("保存前已把 engineer.txt 原有的 " + std::to_string(records) + " 个记录备份为 " +
               name + "（这些记录本次没有读入）\n");
}
std::string backup_there_told(int records, const std::string& name) {
    return gbk("engineer.txt 原有的 " + std::to_string(records) + " 个记录已在备份 " + name +
               " 中（这些记录本次没有读入）\n");
}
std::string left_out_told(int records, int bytes) {
    return gbk("engineer.txt 中有 " + std::to_string(records) + " 个记录和 " +
               std::to_string(bytes) + " 个字节未读入；保存时会先备份原文件\n");
}

// ---------------------------------------------------------------------------
// The data file's bytes.

TEST(DataFileLayout, SaveWritesEachRecordImageInRosterOrder) {
    scratch_dir dir;
    run_result r = run_program(dir, typed_add(zhang) + typed_add(li) + typed_add(wang) + "6\n0\n");
    std::string file = dir.read("engineer.txt");
    ASSERT_EQ(file.size(), 480u);
    EXPECT_EQ(file.substr(0, 8), std::string("\x07\0\0\0\0\0\x96\x43", 8))
        << "id 7, basic wage 300.0";
    EXPECT_EQ(file.substr(0, 160), image(zhang));
    EXPECT_EQ(file.substr(160, 160), image(li));
    EXPECT_EQ(file.substr(320, 160), image(wang));
    EXPECT_NE(r.out.find(screen(6, gbk("信息保存成功！\n"))), std::string::npos);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"engineer.txt"}) << "a temporary file was left";
    expect_ending(r, ending::saved);
}

struct reload_case {
    const char* name;
    std::string file;  // "engineer.txt" before the run
    size_t records;    // how many of its records a load takes
};

void PrintTo(const reload_case& c, std::ostream* os) { *os << c.name; }

class DataFileLoadThenSave : public ::testing::TestWithParam<reload_case> {};

// Load, list and save: the records listed are the whole records of the old
// file, and the new file is their bytes again, gaps, the noise after each
// NUL, and line-end bytes included.
TEST_P(DataFileLoadThenSave, GivesBackEveryByteOfTheWholeRecords) {
    const reload_case& c = GetParam();
    scratch_dir dir;
    dir.write("engineer.txt", c.file);
    run_result r = run_program(dir, "11\n8\n6\n0\n");
    EXPECT_NE(r.out.find(prompt_gbk() + echo_gbk(11) + menu_gbk()), std::string::npos)
        << "a load prints nothing";
    EXPECT_EQ(listed(r.out), c.records);
    for (size_t k = 0; k < c.records; ++k) {
        EXPECT_NE(r.out.find(gbk("姓名：") + "n" + std::to_string(k) + "\n"), std::string::npos)
            << "record " << k << ": bytes after the NUL were shown";
    }
    EXPECT_EQ(dir.read("engineer.txt"), c.file.substr(0, c.records * record::size));
    EXPECT_NE(r.out.find(screen(6, gbk("信息保存成功！\n"))), std::string::npos);
    // What the load left out is kept whole before the save writes over it.
    size_t taken = c.records * record::size;
    std::string told;
    if (c.file.size() > taken) {
        size_t rest = c.file.size() - taken;
        told = left_out_told(static_cast<int>(rest / record::size),
                             static_cast<int>(rest % record::size)) +
               backup_told(static_cast<int>(c.file.size() / record::size), "engineer.txt~");
        EXPECT_EQ(dir.read("engineer.txt~"), c.file);
    } else {
        EXPECT_FALSE(dir.exists("engineer.txt~"));
    }
    expect_ending(r, c.records == 0 ? ending::empty : ending::saved, told);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DataFileLoadThenSave,
    ::testing::Values(reload_case{"ThreeRecords", crafted_records(3), 3},
                      reload_case{"TwelveRecordsGiveTen", crafted_records(12), 10},
                      reload_case{"TrailingPieceIsNoRecord", crafted_records(2) + noise(10, 99), 2},
                      reload_case{"OneByteShortOfARecord", crafted_records(2).substr(0, 319), 1},
                      reload_case{"Empty", "", 0}),
    [](const ::testing::TestParamInfo<reload_case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// A save never writes over records the run has not seen: what "engineer.txt"
// holds beyond what this run last read from it or wrote to it is kept
// whole under the next free backup name first, and stays.  Standard output
// is the dialogue's alone; the new lines go to standard error.

using folder = std::map<std::string, std::string>;

struct unseen_case {
    const char* name;
    folder before;      // the folder at the start
    std::string first;  // typed first
    int prompts;        // the menu prompts shown once `first` is done
    bool lock_first;    // another program holds "engineer.txt" meanwhile
    bool other_save;    // then another program writes `other` to it
    std::string other;
    std::string then;  // typed after that
    bool terminate;    // SIGTERM at the prompt, not the end of input (`then` empty)
    folder after;      // the whole folder at the end
    std::string err;   // standard error, GBK
};

void PrintTo(const unseen_case& c, std::ostream* os) { *os << c.name; }

class DataFileUnseen : public ::testing::TestWithParam<unseen_case> {};

TEST_P(DataFileUnseen, KeptWholeBeforeTheSaveAndSaidOnStandardError) {
    const unseen_case& c = GetParam();
    if ((c.lock_first || c.terminate) && under_launcher())
        GTEST_SKIP() << "no lock of this system's and no signal reach the emulated program";
    scratch_dir dir;
    for (const auto& f : c.before) dir.write(f.first, f.second);
    int held = -1;
    if (c.lock_first) {
        held = open(dir.file("engineer.txt").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
    }
    session s(dir);
    s.send(c.first);
    ASSERT_TRUE(s.wait_for(prompt_gbk(), c.prompts)) << s.out;
    if (held >= 0) close(held);
    if (c.other_save) dir.write("engineer.txt", c.other);
    s.send(c.then);
    run_result r;
    if (c.terminate) {  // at the prompt `first` left
        kill(s.pid, SIGTERM);
        r = s.wait_end();
    } else {
        r = s.finish();
    }
    folder found;
    for (const std::string& name : dir.names()) found[name] = dir.read(name);
    EXPECT_EQ(found, c.after);
    EXPECT_EQ(r.err, c.err);
    for (const char* word : {"备份", "未读入"}) {
        EXPECT_EQ(r.out.find(gbk(word)), std::string::npos) << "said on standard output";
    }
}

const std::string three = crafted_records(3);
const std::string eleven = crafted_records(11);
const std::string odd = crafted_records(3) + noise(80, 11);  // 560 bytes
const std::string short_piece = noise(100, 12);              // no whole record
const std::string mebibyte = noise(1 << 20, 13);
const std::string ended_unsaved = gbk("输入已结束，工程师信息未保存！\n");
const std::string emergency_told = gbk("工程师信息未保存，已另存为 engineer.txt.save\n");

INSTANTIATE_TEST_SUITE_P(
    Files, DataFileUnseen,
    ::testing::Values(
        // Saved before any load: the three records are kept, the file emptied.
        unseen_case{"SaveBeforeLoad",
                    {{"engineer.txt", three}},
                    "6\n",
                    2,
                    false,
                    false,
                    "",
                    "0\n",
                    false,
                    {{"engineer.txt", ""}, {"engineer.txt~", three}},
                    backup_told(3, "engineer.txt~")},
        unseen_case{"AddAndSaveBeforeLoad",
                    {{"engineer.txt", three}},
                    typed_add(zhang) + "6\n",
                    3,
                    false,
                    false,
                    "",
                    "0\n",
                    false,
                    {{"engineer.txt", image(zhang)}, {"engineer.txt~", three}},
                    backup_told(3, "engineer.txt~")},
        // Loaded in part: a length that is not whole records, eleven records,
        // nothing loadable.
        unseen_case{"OddLength",
                    {{"engineer.txt", odd}},
                    "11\n6\n",
                    3,
                    false,
                    false,
                    "",
                    "0\n",
                    false,
                    {{"engineer.txt", three}, {"engineer.txt~", odd}},
                    left_out_told(0, 80) + backup_told(3, "engineer.txt~")},
        unseen_case{"ElevenRecords",
                    {{"engineer.txt", eleven}},
                    "11\n6\n",
                    3,
                    false,
                    false,
                    "",
                    "0\n",
                    false,
                    {{"engineer.txt", eleven.substr(0, 1600)}, {"engineer.txt~", eleven}},
                    left_out_told(1, 0) + backup_told(11, "engineer.txt~")},
        unseen_case{"NothingLoadable",
                    {{"engineer.txt", short_piece}},
                    "11\n6\n",
                    3,
                    false,
                    false,
                    "",
                    "0\n",
                    false,
                    {{"engineer.txt", ""}, {"engineer.txt~", short_piece}},
                    left_out_told(0, 100) + backup_told(0, "engineer.txt~")},
        // A file larger than any backup the program makes is not written
        // over: the save says why, and the file stays whole.
        unseen_case{
            "MebibyteLoadedInPart",
            {{"engineer.txt", mebibyte}},
            "11\n6\n",
            3,
            false,
            false,
            "",
            "0\n",
            false,
            {{"engineer.txt", mebibyte}},
            gbk("engineer.txt 中有 6543 个记录和 96 个字节未读入；文件太大，保存时不会改写它\n") +
                failure_told("engineer.txt", "文件超出了允许的大小") + ended_unsaved},
        // Another program saved between the load and the save.
        unseen_case{"AnotherProgramsSave",
                    {{"engineer.txt", three}},
                    "11\n",
                    2,
                    false,
                    true,
                    eleven.substr(0, 320),
                    "6\n0\n",
                    false,
                    {{"engineer.txt", three}, {"engineer.txt~", eleven.substr(0, 320)}},
                    backup_told(2, "engineer.txt~")},
        // A load that gave up on another program's hold reads nothing.
        unseen_case{
            "RefusedLoad",
            {{"engineer.txt", three}},
            "11\n",
            2,
            true,
            false,
            "",
            "6\n0\n",
            false,
            {{"engineer.txt", ""}, {"engineer.txt~", three}},
            failure_told("engineer.txt", "文件正被其他程序使用") + backup_told(3, "engineer.txt~")},
        // The next free name; a backup of the same bytes is not made again.
        unseen_case{
            "NextFreeName",
            {{"engineer.txt", three}, {"engineer.txt~", short_piece}},
            "6\n",
            2,
            false,
            false,
            "",
            "0\n",
            false,
            {{"engineer.txt", ""}, {"engineer.txt~", short_piece}, {"engineer.txt~1", three}},
            backup_told(3, "engineer.txt~1")},
        unseen_case{"SameBackupOnce",
                    {{"engineer.txt", three}, {"engineer.txt~", three}},
                    "6\n",
                    2,
                    false,
                    false,
                    "",
                    "6\n0\n",
                    false,
                    {{"engineer.txt", ""}, {"engineer.txt~", three}},
                    backup_there_told(3, "engineer.txt~")},
        // Nothing unseen: loaded whole, saved twice, or the same bytes.
        unseen_case{"LoadedWhole",
                    {{"engineer.txt", three}},
                    "11\n6\n",
                    3,
                    false,
                    false,
                    "",
                    "0\n",
                    false,
                    {{"engineer.txt", three}},
                    ""},
        unseen_case{"SavedTwice",
                    {},
                    typed_add(zhang) + "6\n",
                    3,
                    false,
                    false,
                    "",
                    typed_add(li) + "6\n0\n",
                    false,
                    {{"engineer.txt", image(zhang) + image(li)}},
                    ""},
        unseen_case{"SameBytesWritten",
                    {{"engineer.txt", image(zhang)}},
                    typed_add(zhang) + "6\n",
                    3,
                    false,
                    false,
                    "",
                    "0\n",
                    false,
                    {{"engineer.txt", image(zhang)}},
                    ""},
        // An ending with records unsaved writes no copy where engineer.txt
        // holds them byte for byte, and does where it does not.
        unseen_case{"EndingLoadedUnsavedNoCopy",
                    {{"engineer.txt", three}},
                    "11\n",
                    2,
                    false,
                    false,
                    "",
                    "",
                    true,
                    {{"engineer.txt", three}},
                    ""},
        unseen_case{"EndingChangedFileCopy",
                    {{"engineer.txt", three}},
                    "11\n",
                    2,
                    false,
                    true,
                    eleven.substr(0, 320),
                    "",
                    true,
                    {{"engineer.txt", eleven.substr(0, 320)}, {"engineer.txt.save", three}},
                    emergency_told},
        unseen_case{"EndOfInputLoadedUnsaved",
                    {{"engineer.txt", three}},
                    "11\n",
                    2,
                    false,
                    false,
                    "",
                    "",
                    false,
                    {{"engineer.txt", three}},
                    ended_unsaved}),
    [](const ::testing::TestParamInfo<unseen_case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Loading.

TEST(DataFileLoad, MissingFileChangesNothing) {
    scratch_dir dir;
    run_result r = run_program(dir, typed_add(zhang) + "11\n8\n0\n");
    EXPECT_NE(r.out.find(screen(11, gbk("文件打不开！\n"))), std::string::npos);
    EXPECT_EQ(listed(r.out), 1u);
    EXPECT_NE(r.out.find(gbk("姓名：张三\n")), std::string::npos);
    EXPECT_TRUE(dir.names().empty());
    expect_ending(r, ending::warned, failure_told("engineer.txt", "文件不存在"));
}

TEST(DataFileLoad, EmptyFileEmptiesTheRosterAndTheProgramMayEnd) {
    scratch_dir dir;
    dir.write("engineer.txt", "");
    run_result r = run_program(dir, typed_add(zhang) + "11\n0\n");
    EXPECT_TRUE(ends_with(
        r.out, prompt_gbk() + echo_gbk(11) + menu_gbk() + prompt_gbk() + gbk("正常结束！\n")));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("engineer.txt"), "");
}

// A file that is not a plain file is one that cannot be opened.
TEST(DataFileLoad, FifoIsNotWaitedOn) {
    if (under_launcher()) GTEST_SKIP() << "no named pipes for the emulated program";
    scratch_dir dir;
    ASSERT_EQ(mkfifo(dir.file("engineer.txt").c_str(), 0644), 0);
    run_result r = run_program(dir, typed_add(zhang) + "11\n8\n0\n");
    EXPECT_NE(r.out.find(screen(11, gbk("文件打不开！\n"))), std::string::npos);
    EXPECT_EQ(listed(r.out), 1u);
    expect_ending(r, ending::warned, failure_told("engineer.txt", "这个名字下不是普通文件"));
}

// Every text field full to its width with no NUL, each followed in the
// record by bytes that must not show: the display and the report stop at
// the field's end.
TEST(DataFileLoad, TextWithoutNulShowsItsWholeWidthAndNoMore) {
    scratch_dir dir;
    std::string rec(record::size, '\0');
    put_i32(rec, record::id, 5);
    put_bytes(rec, record::name, std::string(20, 'A'));
    put_bytes(rec, record::native_place, std::string(20, 'B'));
    put_bytes(rec, record::address, std::string(50, 'C'));
    put_bytes(rec, record::phone, std::string(22, 'D'));
    put_bytes(rec, record::birth_year, "EEEEFFFFGGGGHHHH");  // the dates and the gap after them
    dir.write("engineer.txt", rec);
    run_result r = run_program(dir, "11\n8\n10\n6\n0\n");
    std::string block = gbk("----------------------------------------------------------\n"
                            "第1位软件测试工程师资料信息：\n编号:5\n姓名：") +
                        std::string(20, 'A') + gbk("\n籍贯：") + std::string(20, 'B') +
                        gbk("\n地址：") + std::string(50, 'C') + gbk("\n电话：") +
                        std::string(22, 'D') +
                        gbk("\n出生年月:1162167621年1179010630月1195853639日\n基本工资:0.000000\n"
                            "月有效工作日天数:0\n工作年限:0\n\n");
    EXPECT_NE(r.out.find(screen(8, block)), std::string::npos) << r.out;
    EXPECT_EQ(dir.read_text("report.txt"),
              gbk("测试工程师统计报表：\n") +
                  report_block("5", std::string(20, 'A'), std::string(20, 'B'), "0", "0.000000"));
    EXPECT_EQ(dir.read("engineer.txt"), rec);
    expect_ending(r, ending::saved);
}

// Ten records of noise: every operation that reads records survives them,
// and a save after sorting writes the same ten records back.
TEST(DataFileLoad, ArbitraryBytesAreShownSortedAndSavedWithoutHarm) {
    scratch_dir dir;
    std::string file = noise(10 * record::size, 4242);
    dir.write("engineer.txt", file);
    run_result r =
        run_program(dir, "11\n8\n10\n3\n1\n12345\n3\n2\nsomeone\n7\n1\n7\n2\n7\n3\n8\n6\n0\n");
    EXPECT_EQ(listed(r.out), 20u);
    EXPECT_EQ(count_of(dir.read_text("report.txt"), gbk("工程师编号：")), 10u);
    std::string saved = dir.read("engineer.txt");
    ASSERT_EQ(saved.size(), file.size());
    std::vector<std::string> before, after;
    for (size_t k = 0; k < 10; ++k) {
        before.push_back(file.substr(k * record::size, record::size));
        after.push_back(saved.substr(k * record::size, record::size));
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after) << "the sort or the save changed a record";
    expect_ending(r, ending::saved);
}

struct real_case {
    uint32_t basic_wage;  // binary32 bits
    std::string wage_shown;
    uint64_t salary;  // binary64 bits
    std::string salary_shown;
};

void PrintTo(const real_case& c, std::ostream* os) {
    *os << "basic_wage " << c.wage_shown << ", salary " << c.salary_shown.substr(0, 24);
}

class DataFileLoadedReals : public ::testing::TestWithParam<real_case> {};

// The listing shows basic_wage and the report shows salary as the C library
// on Linux prints them, on every platform.
TEST_P(DataFileLoadedReals, PrintAsTheLinuxLibraryPrintsThem) {
    const real_case& c = GetParam();
    scratch_dir dir;
    std::string rec(record::size, '\0');
    put_i32(rec, record::id, 1);
    put_u32(rec, record::basic_wage, c.basic_wage);
    put_u64(rec, record::salary, c.salary);
    dir.write("engineer.txt", rec);
    run_result r = run_program(dir, "11\n8\n10\n0\n");
    EXPECT_NE(r.out.find(gbk("\n基本工资:") + c.wage_shown + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read_text("report.txt"),
              gbk("测试工程师统计报表：\n") + report_block("1", "", "", "0", c.salary_shown));
    expect_ending(r, ending::warned);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DataFileLoadedReals,
    ::testing::Values(real_case{0x7FC00000u, "nan", 0x7FF8000000000000u, "nan"},
                      real_case{0xFFC00000u, "-nan", 0xFFF8000000000000u, "-nan"},
                      real_case{0x7F800001u, "nan", 0x7FF0000000000001u, "nan"},  // signalling
                      real_case{0xFFFFFFFFu, "-nan", 0xFFFFFFFFFFFFFFFFu, "-nan"},
                      real_case{0x7F800000u, "inf", 0x7FF0000000000000u, "inf"},
                      real_case{0xFF800000u, "-inf", 0xFFF0000000000000u, "-inf"},
                      real_case{0x7F7FFFFFu, "340282346638528859811704183484516925440.000000",
                                0x7FEFFFFFFFFFFFFFu, printed(std::numeric_limits<double>::max())},
                      real_case{0x60AD78ECu, "100000002004087734272.000000", 0xFFEFFFFFFFFFFFFFu,
                                printed(-std::numeric_limits<double>::max())},
                      real_case{0x80000000u, "-0.000000", 0x8000000000000000u, "-0.000000"},
                      real_case{0x00000001u, "0.000000", 0x0000000000000001u, "0.000000"}));

// ---------------------------------------------------------------------------
// Failures that must lose nothing.

struct failing_write {
    const char* name;
    const char* typed;        // the menu choice
    std::string target;       // the file it replaces
    std::string success;      // the line it must not print
    std::string cannot_open;  // what it says when the file may not be written
};

const failing_write save_write{"Save", "6\n", "engineer.txt", gbk("信息保存成功！\n"),
                               gbk("不能打开文件，请按任意键结束！\n")};
const failing_write report_write{"Report", "10\n", "report.txt", gbk("报表生成成功！\n"),
                                 gbk("文件打不开！\n")};

void PrintTo(const failing_write& w, std::ostream* os) { *os << w.name; }

class FileFailedWrite : public ::testing::TestWithParam<failing_write> {
protected:
    int choice() const { return std::atoi(GetParam().typed); }

    // What every failed write leaves: one message, no success line, the
    // directory as it was, and the records still unsaved; standard error
    // tells the `reason`.
    void expect_nothing_lost(const scratch_dir& dir, const run_result& r,
                             const std::string& message, const std::vector<std::string>& names,
                             const std::string& reason, const std::string& told_before = "") {
        EXPECT_NE(r.out.find(screen(choice(), message)), std::string::npos) << r.out;
        EXPECT_EQ(count_of(r.out, message), 1u);
        EXPECT_EQ(r.out.find(GetParam().success), std::string::npos);
        EXPECT_EQ(sorted_names(dir), names) << "a temporary file was left behind";
        expect_ending(r, ending::warned, told_before + failure_told(GetParam().target, reason));
    }
};

TEST_P(FileFailedWrite, DirectoryInTheWay) {
    const failing_write& w = GetParam();
    scratch_dir dir;
    ASSERT_EQ(mkdir(dir.file(w.target).c_str(), 0755), 0);
    dir.write(w.target + "/kept", "old bytes");
    run_result r = run_program(dir, typed_add(zhang) + w.typed + "0\n");
    expect_nothing_lost(dir, r, w.cannot_open, {w.target}, "这个名字下是一个文件夹");
    EXPECT_EQ(dir.read(w.target + "/kept"), "old bytes");
}

// The disk refuses the new file's bytes part-way: the old file stays whole.
TEST_P(FileFailedWrite, FileSizeLimitStopsTheWritePartWay) {
    if (under_launcher()) GTEST_SKIP() << "resource limits do not pass through the emulator";
    const failing_write& w = GetParam();
    scratch_dir dir;
    std::string old = noise(80, 7);
    dir.write(w.target, old);
    run_options limited;
    limited.file_size_limit = 100;
    run_result r = run_program(dir, typed_add(zhang) + w.typed + "0\n", limited);
    // A data file this run never read is kept in a backup first, which
    // stays after the failure.
    bool data = w.target == "engineer.txt";
    std::vector<std::string> names{w.target};
    if (data) names.push_back("engineer.txt~");
    expect_nothing_lost(dir, r, gbk("不能写文件!\n"), names, "文件超出了允许的大小",
                        data ? backup_told(0, "engineer.txt~") : "");
    EXPECT_EQ(dir.read(w.target), old);
    if (data) {
        EXPECT_EQ(dir.read("engineer.txt~"), old);
    }
}

TEST_P(FileFailedWrite, WorkingDirectoryRemoved) {
    if (under_launcher()) GTEST_SKIP() << "the emulator keeps its own hold on the directory";
    const failing_write& w = GetParam();
    scratch_dir dir;
    session s(dir);
    s.send(typed_add(zhang));
    ASSERT_TRUE(s.wait_for(prompt_gbk(), 2));
    ASSERT_EQ(rmdir(dir.path.c_str()), 0);
    s.send(std::string(w.typed) + "0\n");
    run_result r = s.finish();
    EXPECT_NE(r.out.find(screen(choice(), w.cannot_open)), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(gbk("不能写文件!\n")), std::string::npos);
    EXPECT_EQ(r.out.find(w.success), std::string::npos);
    // Which call failed first in a folder that is gone is the system's
    // affair; the line names the file.
    std::string told = r.err.substr(0, r.err.find('\n') + 1);
    EXPECT_EQ(told.rfind(gbk(w.target + "："), 0), 0u) << "no reason named the file";
    expect_ending(r, ending::warned, told);
}

// Through a pipe the reason goes to standard error alone: standard output
// holds the fixed texts, byte for byte as without it.
struct told_case {
    const char* name;
    bool folder;        // a folder named engineer.txt, else nothing there
    const char* typed;  // one choice, then 0
    std::string shown;  // what the choice prints, GBK
    std::string told;   // standard error
};

void PrintTo(const told_case& c, std::ostream* os) { *os << c.name; }

class ReasonOnStandardError : public ::testing::TestWithParam<told_case> {};

TEST_P(ReasonOnStandardError, StandardOutputUnchanged) {
    const told_case& c = GetParam();
    scratch_dir dir;
    if (c.folder) {
        ASSERT_EQ(mkdir(dir.file("engineer.txt").c_str(), 0755), 0);
    }
    run_result r = run_program(dir, std::string(c.typed) + "0\n");
    EXPECT_EQ(r.out, menu_gbk() + screen(std::atoi(c.typed), c.shown) + gbk("正常结束！\n"));
    EXPECT_EQ(r.err, c.told);
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReasonOnStandardError,
    ::testing::Values(told_case{"SaveIntoAFolder", true, "6\n",
                                gbk("不能打开文件，请按任意键结束！\n"),
                                failure_told("engineer.txt", "这个名字下是一个文件夹")},
                      told_case{"LoadOfAFolder", true, "11\n", gbk("文件打不开！\n"),
                                failure_told("engineer.txt", "这个名字下是一个文件夹")},
                      told_case{"LoadOfNoFile", false, "11\n", gbk("文件打不开！\n"),
                                failure_told("engineer.txt", "文件不存在")}),
    [](const ::testing::TestParamInfo<told_case>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(Files, FileFailedWrite, ::testing::Values(save_write, report_write),
                         [](const ::testing::TestParamInfo<failing_write>& i) {
                             return std::string(i.param.name);
                         });

class FileHardLinked : public ::testing::TestWithParam<failing_write> {};

// A file with a second name is written in place: a new file would leave
// the other name with the old content.
TEST_P(FileHardLinked, BothNamesHoldTheNewContent) {
    const failing_write& w = GetParam();
    scratch_dir dir;
    const std::string old = crafted_records(3);
    dir.write(w.target, old);
    ASSERT_EQ(link(dir.file(w.target).c_str(), dir.file("second-name").c_str()), 0);
    const std::string typed = typed_add(zhang) + w.typed + "0\n";
    run_result r = run_program(dir, typed);
    scratch_dir unlinked;
    run_program(unlinked, typed);
    EXPECT_NE(r.out.find(screen(std::atoi(w.typed), w.success)), std::string::npos) << r.out;
    EXPECT_EQ(dir.read(w.target), unlinked.read(w.target)) << "not the bytes a new file gets";
    EXPECT_EQ(dir.read("second-name"), dir.read(w.target))
        << "the other name holds the old content";
    std::vector<std::string> names{w.target, "second-name"};
    // The records of a data file this run never read stay in a backup.
    if (w.target == "engineer.txt") {
        names.push_back("engineer.txt~");
        EXPECT_EQ(dir.read("engineer.txt~"), old);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(sorted_names(dir), names) << "a file was left beside them";
}

INSTANTIATE_TEST_SUITE_P(Files, FileHardLinked, ::testing::Values(save_write, report_write),
                         [](const ::testing::TestParamInfo<failing_write>& i) {
                             return std::string(i.param.name);
                         });

// A failed save after a good one leaves the flag set: the file on the disk
// still holds the roster of the good save.
TEST(DataFileFailedSave, KeepsTheFlagOfTheLastGoodSave) {
    scratch_dir dir;
    session s(dir);
    s.send(typed_add(zhang) + "6\n");
    ASSERT_TRUE(s.wait_for(gbk("信息保存成功！\n")));
    ASSERT_EQ(unlink(dir.file("engineer.txt").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("engineer.txt").c_str(), 0755), 0);
    s.send("6\n0\n");
    run_result r = s.finish();
    EXPECT_NE(r.out.find(screen(6, gbk("不能打开文件，请按任意键结束！\n"))), std::string::npos);
    EXPECT_EQ(count_of(r.out, gbk("信息保存成功！\n")), 1u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"engineer.txt"});
    expect_ending(r, ending::saved, failure_told("engineer.txt", "这个名字下是一个文件夹"));
}

// ---------------------------------------------------------------------------
// Permissions of the new files.

struct file_mode {
    mode_t bits;
};

void PrintTo(const file_mode& m, std::ostream* os) { *os << "0" << std::oct << m.bits << std::dec; }

class FileKeptMode : public ::testing::TestWithParam<file_mode> {};

TEST_P(FileKeptMode, ReplacedFilesKeepTheirMode) {
    if (under_launcher()) GTEST_SKIP() << "no POSIX permission bits for the emulated program";
    scratch_dir dir;
    for (const char* name : {"engineer.txt", "report.txt"}) {
        dir.write(name, "old");
        ASSERT_EQ(chmod(dir.file(name).c_str(), GetParam().bits), 0);
    }
    run_result r = run_program(dir, typed_add(zhang) + "6\n10\n0\n");
    EXPECT_EQ(dir.read("engineer.txt"), image(zhang)) << "the save did not happen";
    EXPECT_NE(dir.read("report.txt"), "old") << "the report was not written";
    EXPECT_EQ(mode_of(dir.file("engineer.txt")), GetParam().bits);
    EXPECT_EQ(mode_of(dir.file("report.txt")), GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(Files, FileKeptMode,
                         ::testing::Values(file_mode{0640}, file_mode{0600}, file_mode{0604},
                                           file_mode{0664}, file_mode{0644}));

class FileNewMode : public ::testing::TestWithParam<file_mode> {};

// The program inherits the test's umask; the test's own is put back even
// when a run fails.
struct umask_for_a_run {
    mode_t old;
    explicit umask_for_a_run(mode_t mask) : old(umask(mask)) {}
    ~umask_for_a_run() { umask(old); }
};

TEST_P(FileNewMode, NewFilesGetWhatThePlainCreateGives) {
    if (under_launcher()) GTEST_SKIP() << "no POSIX permission bits for the emulated program";
    scratch_dir dir;
    mode_t mask = GetParam().bits;
    run_result r;
    {
        umask_for_a_run set(mask);
        r = run_program(dir, typed_add(zhang) + "6\n10\n0\n");
    }
    EXPECT_EQ(mode_of(dir.file("engineer.txt")), 0666 & ~mask);
    EXPECT_EQ(mode_of(dir.file("report.txt")), 0666 & ~mask);
    expect_ending(r, ending::saved);
}

INSTANTIATE_TEST_SUITE_P(Files, FileNewMode,
                         ::testing::Values(file_mode{022}, file_mode{027}, file_mode{077},
                                           file_mode{002}, file_mode{0}));

// ---------------------------------------------------------------------------
// The report.

TEST(ReportFile, EmptyRosterGivesTheTitleAlone) {
    scratch_dir dir;
    run_result r = run_program(dir, "10\n0\n");
    EXPECT_EQ(r.out, menu_gbk() + screen(10, gbk("报表生成成功！\n")) + gbk("正常结束！\n"));
    EXPECT_EQ(dir.read_text("report.txt"), gbk("测试工程师统计报表：\n"));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"report.txt"});
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Two records, the first with a computed salary: (22 x 10 + 300 + 5 x 200
// / 100) x 0.9 - 30 = 447.
TEST(ReportFile, TwoRecordsGiveFifteenLinesWithTheNamesAsTyped) {
    scratch_dir dir;
    run_result r = run_program(dir, typed_add(zhang) + typed_add(li) + "5\n1\n200\n30\n10\n0\n");
    std::string text = dir.read_text("report.txt");
    EXPECT_EQ(text,
              gbk("测试工程师统计报表：\n") +
                  report_block("7", "\xD5\xC5\xC8\xFD", "\xBA\xFE\xB1\xB1", "22", "447.000000") +
                  report_block("12", "\xC0\xEE\xCB\xC4", "\xB9\xE3\xB6\xAB", "20", "0.000000"));
    std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[7] + "\n", report_separator);
    EXPECT_EQ(lines[8] + "\n", report_separator);
    std::string raw = dir.read("report.txt");
    EXPECT_EQ(count_of(raw, "\r\n"), crlf_text() ? 15u : 0u) << "text line ends";
    EXPECT_NE(r.out.find(screen(10, gbk("报表生成成功！\n"))), std::string::npos);
    expect_ending(r, ending::warned);
}

// A longer old report is replaced whole, and a second report replaces the
// first: one file, the same both times.
TEST(ReportFile, WrittenTwiceLeavesOneReport) {
    scratch_dir dir;
    dir.write("report.txt", std::string(5000, 'x'));
    session s(dir);
    s.send(typed_add(zhang) + "10\n");
    ASSERT_TRUE(s.wait_for(gbk("报表生成成功！\n")));
    std::string first = dir.read_text("report.txt");
    s.send("10\n");
    ASSERT_TRUE(s.wait_for(gbk("报表生成成功！\n"), 2));
    std::string second = dir.read_text("report.txt");
    s.send("6\n0\n");
    run_result r = s.finish();
    EXPECT_EQ(first, gbk("测试工程师统计报表：\n") +
                         report_block("7", gbk("张三"), gbk("湖北"), "22", "0.000000"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(sorted_names(dir), (std::vector<std::string>{"engineer.txt", "report.txt"}));
    expect_ending(r, ending::saved);
}

// ---------------------------------------------------------------------------
// Saving the empty roster.

TEST(DataFileSaveEmptyRoster, LeavesAnEmptyFileAndSaysSo) {
    for (const std::string& old : {std::string(), crafted_records(3)}) {
        scratch_dir dir;
        if (!old.empty()) dir.write("engineer.txt", old);
        run_result r = run_program(dir, "6\n0\n");
        EXPECT_EQ(r.out, menu_gbk() + screen(6, gbk("信息保存成功！\n")) + gbk("正常结束！\n"));
        ASSERT_TRUE(dir.exists("engineer.txt"));
        EXPECT_EQ(dir.read("engineer.txt"), "");
        // Records the run never read are kept, not emptied away.
        if (old.empty()) {
            EXPECT_EQ(dir.names(), std::vector<std::string>{"engineer.txt"});
        } else {
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"engineer.txt", "engineer.txt~"}));
            EXPECT_EQ(dir.read("engineer.txt~"), old);
        }
    }
}

}  // namespace
