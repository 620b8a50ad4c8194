// Saving, loading and the report in-process: the record's bytes against the
// slots in memory, what a load leaves in the slots it does not fill, and the
// saved flag after each outcome.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "buffer_console.h"
#include "dialogue.h"
#include "files/file_failure.h"
#include "files/files.h"
#include "platform/platform.h"
#include "gbk.h"
#include "records.h"
#include "roster/engineer.h"

namespace {

// Copies the raw bytes of slots [from, to) out of the global array, so memory can be compared with
// file contents byte for byte; for example, slots(2, 5) gives 3 * sizeof(engineer) bytes starting
// at engineers[2].
std::string slots(int32_t from, int32_t to) {
    return std::string(reinterpret_cast<const char*>(engineers + from),
                       sizeof(engineer) * static_cast<size_t>(to - from));
}

// Overwrites every slot with `bytes`. The size check makes a wrong-length buffer fail before
// memcpy could run past either end; ASSERT_EQ returns only from this helper, so the calling test
// goes on with its slots unchanged.
void fill_slots(const std::string& bytes) {
    ASSERT_EQ(bytes.size(), sizeof engineers);
    std::memcpy(engineers, bytes.data(), bytes.size());
}

// Runs each test inside a fresh working directory of its own, with an empty
// roster and a console that has nothing to read.
class FilesInProcess : public ::testing::Test {
protected:
    // Records the starting directory before moving into the scratch directory, so TearDown can
    // return to it; relative names such as "engineer.txt" in the code under test then resolve
    // inside the scratch directory.
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        home = cwd;
        ASSERT_EQ(chdir(scratch.path.c_str()), 0);
        roster_reset();
        console.attach("");
    }

    // Goes back to the starting directory first, which matters for tests that removed the scratch
    // directory while standing in it, then resets the roster so the next test starts empty.
    void TearDown() override {
        EXPECT_EQ(chdir(home.c_str()), 0);
        roster_reset();
    }

    void write(const std::string& name, const std::string& bytes) const {
        scratch.write(name, bytes);
    }
    std::string read(const std::string& name) const { return scratch.read(name); }
    std::vector<std::string> names() const { return scratch.names(); }

    // Flushes the console before reading, so buffered output has reached console.out.
    std::string printed() {
        console_flush();
        return console.out;
    }

    scratch_dir scratch;
    // A reference bound to scratch.path; this works only because scratch is declared above it,
    // since members are initialized in declaration order.
    const std::string& dir = scratch.path;
    buffer_console console;
    std::string home;
};

// ---------------------------------------------------------------------------
// The record's bytes.

using DataFileRecordLayout = FilesInProcess;

TEST_F(DataFileRecordLayout, EveryFieldLandsAtItsOffsetLittleEndian) {
    engineer& e = engineers[0];
    e.id = 7;
    e.basic_wage = 300.0f;
    e.work_days = 22;
    e.work_years = -5;
    e.reserved_amount = 1.5f;
    // The gap bytes get distinct non-zero values, so the expected file shows that the save copies
    // them as they are in memory rather than zeroing them.
    std::memcpy(e.gap_after_amount, "\x11\x22\x33\x44", 4);
    e.salary = 447.0;
    // The name holds "zhang", a NUL and further bytes; expecting all nine in the file shows that
    // the save writes the field's bytes and does not stop at the NUL.
    std::memcpy(e.name, "zhang\0old", 9);
    std::memcpy(e.native_place, "hubei", 6);
    std::memcpy(e.address, "road", 5);
    std::memcpy(e.phone, "138", 4);
    e.birth_year = 1980;
    e.birth_month = 2;
    e.birth_day = 29;
    std::memcpy(e.gap_at_end, "\x55\x66\x77\x88", 4);
    engineer_count = 1;

    save_engineers();

    // Starts as one record of zero bytes; every byte not set by a put_* call below is expected to
    // be zero in the file.
    std::string want(record::size, '\0');
    put_i32(want, record::id, 7);
    put_u32(want, record::basic_wage, 0x43960000u);  // 300.0
    put_i32(want, record::work_days, 22);
    put_i32(want, record::work_years, -5);
    put_u32(want, record::reserved_amount, 0x3FC00000u);  // 1.5
    put_u32(want, record::gap_after_amount, 0x44332211u);
    put_u64(want, record::salary, 0x407BF00000000000u);  // 447.0
    put_bytes(want, record::name, std::string("zhang\0old", 9));
    put_bytes(want, record::native_place, "hubei");
    put_bytes(want, record::address, "road");
    put_bytes(want, record::phone, "138");
    put_i32(want, record::birth_year, 1980);
    put_i32(want, record::birth_month, 2);
    put_i32(want, record::birth_day, 29);
    put_u32(want, record::gap_at_end, 0x88776655u);
    std::string file = read("engineer.txt");
    EXPECT_EQ(file, want);
    // Spells out the first eight bytes literally, id 7 and then 300.0f's bits, lowest byte first,
    // so the byte order is checked without relying on put_i32 or put_u32.
    EXPECT_EQ(file.substr(0, 8), std::string("\x07\0\0\0\0\0\x96\x43", 8));
    EXPECT_EQ(printed(), gbk("信息保存成功！\n"));
    EXPECT_EQ(saved_flag, 1);
}

class DataFileRoundTrip : public FilesInProcess, public ::testing::WithParamInterface<int32_t> {};

// Every slot filled with noise: the save writes the records' bytes as they
// are, and a load gives them back into the same slots while the slots past
// them keep what they held.
TEST_P(DataFileRoundTrip, SaveThenLoadGivesBackEverySlotByte) {
    int32_t count = GetParam();
    std::string saved_roster = noise(sizeof engineers, 11);
    fill_slots(saved_roster);
    engineer_count = count;
    save_engineers();
    EXPECT_EQ(read("engineer.txt"),
              saved_roster.substr(0, record::size * static_cast<size_t>(count)));

    // Different noise goes into the slots before the load, so bytes the load leaves alone can be
    // told apart from bytes it wrote.
    std::string scribbled = noise(sizeof engineers, 12);
    fill_slots(scribbled);
    // The count and flag get values the load must replace (count) or keep (flag).
    engineer_count = 3;
    saved_flag = 0;
    load_engineers();
    EXPECT_EQ(engineer_count, count);
    EXPECT_EQ(slots(0, count), saved_roster.substr(0, record::size * static_cast<size_t>(count)));
    // With count 10 both sides are empty: slots(10, 10) and the substring starting at the end of
    // the roster.
    EXPECT_EQ(slots(count, MAX_ENGINEERS),
              scribbled.substr(record::size * static_cast<size_t>(count)))
        << "a load changed a slot past its records";
    EXPECT_EQ(saved_flag, 0) << "a load set the saved flag";
    // Only the save's message appears; a successful load prints nothing.
    EXPECT_EQ(printed(), gbk("信息保存成功！\n"));
    EXPECT_EQ(names(), std::vector<std::string>{"engineer.txt"});
}

// The counts run from an empty roster, which saves an empty file, up to a full one.
INSTANTIATE_TEST_SUITE_P(Files, DataFileRoundTrip, ::testing::Values(0, 1, 3, 9, 10));

struct load_size_case {
    size_t file_bytes;
    int32_t records;
};

// Names each case in test output by its file size.
void PrintTo(const load_size_case& c, std::ostream* os) { *os << c.file_bytes << " bytes"; }

class DataFileLoadSize : public FilesInProcess,
                         public ::testing::WithParamInterface<load_size_case> {};

// Only whole records go into slots: a trailing piece, and anything after
// the tenth record, goes nowhere.
TEST_P(DataFileLoadSize, WholeRecordsOnlyAndNothingSaid) {
    const load_size_case& c = GetParam();
    std::string file = noise(c.file_bytes, 21);
    write("engineer.txt", file);
    std::string before = noise(sizeof engineers, 22);
    fill_slots(before);
    // The count and flag are set to values other than the expected ones, so the test sees whether
    // the load replaced the count and kept the flag.
    engineer_count = 5;
    saved_flag = 1;
    load_engineers();
    // With 160-byte records, 330 bytes give two records (320 bytes), and the trailing 10 bytes are
    // ignored.
    size_t whole = record::size * static_cast<size_t>(c.records);
    EXPECT_EQ(engineer_count, c.records);
    EXPECT_EQ(slots(0, c.records), file.substr(0, whole));
    EXPECT_EQ(slots(c.records, MAX_ENGINEERS), before.substr(whole));
    EXPECT_EQ(saved_flag, 1);
    EXPECT_EQ(printed(), "");
    // The load only reads; the file keeps its bytes.
    EXPECT_EQ(read("engineer.txt"), file);
}

// 159 bytes hold no whole record and give 0; 1759 and 100000 bytes both stop at 10 records, with
// the rest of the file unused.
INSTANTIATE_TEST_SUITE_P(Files, DataFileLoadSize,
                         ::testing::Values(load_size_case{0, 0}, load_size_case{100, 0},
                                           load_size_case{159, 0}, load_size_case{160, 1},
                                           load_size_case{330, 2}, load_size_case{1599, 9},
                                           load_size_case{1600, 10}, load_size_case{1759, 10},
                                           load_size_case{1920, 10}, load_size_case{100000, 10}));

// ---------------------------------------------------------------------------
// FileFailures.

class FileFailures : public FilesInProcess, public ::testing::WithParamInterface<int32_t> {
protected:
    // A roster of two records and the flag under test, with their bytes.
    std::string prepare() {
        // Noise in every slot, two records, and the flag taken from the parameter; the returned
        // bytes cover all slots, so expect_state can see a change anywhere, including past the
        // records.
        fill_slots(noise(sizeof engineers, 31));
        engineer_count = 2;
        saved_flag = GetParam();
        return slots(0, MAX_ENGINEERS);
    }

    void expect_state(const std::string& roster) {
        EXPECT_EQ(slots(0, MAX_ENGINEERS), roster);
        EXPECT_EQ(engineer_count, 2);
        EXPECT_EQ(saved_flag, GetParam());
    }
};

TEST_P(FileFailures, LoadThatCannotOpenChangesNothing) {
    // The missing-file pass runs first, because once the directory is made the name exists for the
    // rest of the test.
    for (bool as_directory : {false, true}) {
        SCOPED_TRACE(as_directory ? "a directory" : "no file");
        if (as_directory) {
            ASSERT_EQ(mkdir("engineer.txt", 0755), 0);
        }
        // prepare runs again on each pass, so the second pass starts from the same state as the
        // first.
        std::string roster = prepare();
        console.attach("");
        load_engineers();
        EXPECT_EQ(printed(), gbk("文件打不开！\n"));
        expect_state(roster);
    }
}

// A directory named engineer.txt, holding a file, stands where the save would write; the save must
// fail and leave both in place.
TEST_P(FileFailures, SaveOverADirectoryKeepsFlagAndDirectory) {
    ASSERT_EQ(mkdir("engineer.txt", 0755), 0);
    write("engineer.txt/kept", "old");
    std::string roster = prepare();
    save_engineers();
    EXPECT_EQ(printed(), gbk("不能打开文件，请按任意键结束！\n"));
    expect_state(roster);
    // Only the directory is listed, so the failed save left no backup or temporary file beside it.
    EXPECT_EQ(names(), std::vector<std::string>{"engineer.txt"});
    EXPECT_EQ(read("engineer.txt/kept"), "old");
}

TEST_P(FileFailures, SaveInARemovedDirectoryKeepsTheFlag) {
    std::string roster = prepare();
    // rmdir succeeds only because the scratch directory is still empty; after it, any file created
    // in the current directory fails.
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    save_engineers();
    EXPECT_EQ(printed(), gbk("不能打开文件，请按任意键结束！\n"));
    expect_state(roster);
}

TEST_P(FileFailures, ReportInARemovedDirectoryChangesNothing) {
    std::string roster = prepare();
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    write_report();
    EXPECT_EQ(printed(), gbk("文件打不开！\n"));
    expect_state(roster);
}

// Names the two instantiations by the flag's starting value, so a failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(Files, FileFailures, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             return i.param ? std::string("WasSaved") : std::string("WasUnsaved");
                         });

// ---------------------------------------------------------------------------
// The report.

using ReportFileInProcess = FilesInProcess;

// Ten records with the longest numbers a field can print and texts filling
// their fields without a NUL: the report still holds every line whole.
TEST_F(ReportFileInProcess, LongestRecordsAreWrittenWhole) {
    std::string want = gbk("测试工程师统计报表：\n");
    const std::string separator = "---------------------------------------------\n";
    char salary[400];
    // %f of the most negative double prints over 300 characters, the longest salary a field can
    // give; the buffer holds it with room to spare.
    std::snprintf(salary, sizeof salary, "%f", -std::numeric_limits<double>::max());
    for (int32_t k = 0; k < MAX_ENGINEERS; ++k) {
        engineer& e = engineers[k];
        // INT32_MIN is the longest %d output, at 11 characters.
        e.id = std::numeric_limits<int32_t>::min();
        e.work_days = std::numeric_limits<int32_t>::min();
        e.salary = -std::numeric_limits<double>::max();
        // The text fields are filled to their end with no NUL. The expected lines hold exactly 20
        // such characters, so the report must bound each text by its field. The address is filled
        // too but is never expected in the report.
        std::memset(e.name, 'a' + k, sizeof e.name);
        std::memset(e.native_place, 'A' + k, sizeof e.native_place);
        std::memset(e.address, '!', sizeof e.address);
        want += separator + gbk("工程师编号：-2147483648\n工程师姓名：") +
                std::string(20, static_cast<char>('a' + k)) + gbk("\n工程师籍贯：") +
                std::string(20, static_cast<char>('A' + k)) +
                gbk("\n工程师工作天数：-2147483648\n工程师薪水：") + salary + "\n" + separator;
    }
    engineer_count = MAX_ENGINEERS;
    std::string roster = slots(0, MAX_ENGINEERS);
    write_report();
    EXPECT_EQ(read("report.txt"), want);
    EXPECT_EQ(printed(), gbk("报表生成成功！\n"));
    // The report leaves the slots and the flag as they were and creates only report.txt.
    EXPECT_EQ(slots(0, MAX_ENGINEERS), roster);
    EXPECT_EQ(saved_flag, 0);
    EXPECT_EQ(names(), std::vector<std::string>{"report.txt"});
}

// The report shows the records only: slots past engineer_count stay out.
TEST_F(ReportFileInProcess, SlotsPastTheRecordsAreNotReported) {
    // All slots start as noise, and only slot 0 gets readable fields; with count 1, any noise in
    // report.txt would come from a slot past the records.
    fill_slots(noise(sizeof engineers, 41));
    engineers[0].id = 42;
    std::memcpy(engineers[0].name, "first", 6);
    std::memcpy(engineers[0].native_place, "here", 5);
    engineers[0].work_days = 3;
    // 1.25 appears as 1.250000, %f's default six decimals.
    engineers[0].salary = 1.25;
    engineer_count = 1;
    write_report();
    EXPECT_EQ(
        read("report.txt"),
        gbk("测试工程师统计报表：\n---------------------------------------------\n工程师编号：42\n"
            "工程师姓名：first\n工程师籍贯：here\n工程师工作天数：3\n工程师薪水：1.250000\n"
            "---------------------------------------------\n"));
}

// ---------------------------------------------------------------------------
// The reason told for a failed file: each error a person can act on in
// their words, the system's words for any other.

struct reason_case {
    int error;
    const char* reason;  // UTF-8; null: the system's own text
};

TEST(FileReasons, EachErrorItsWords) {
    // not_a_file sits among the errno values as the program's own code; 0 gets a generic text, and
    // EINVAL and EMFILE expect null, meaning the caller falls back to the system text.
    const reason_case cases[] = {
        {EACCES, "没有权限"},
        {EPERM, "没有权限"},
        {EROFS, "文件系统是只读的"},
        {ENOSPC, "磁盘已满或超出了配额"},
        {EDQUOT, "磁盘已满或超出了配额"},
        {EFBIG, "文件超出了允许的大小"},
        {EISDIR, "这个名字下是一个文件夹"},
        {not_a_file, "这个名字下不是普通文件"},
        {EBUSY, "文件正被其他程序使用"},
        {ETXTBSY, "文件正被其他程序使用"},
        {EWOULDBLOCK, "文件正被其他程序使用"},
        {ELOOP, "链接太多或成环"},
        {ENAMETOOLONG, "文件名太长"},
        {EIO, "输入/输出错误"},
        {ENOENT, "文件不存在"},
        {EMLINK, "文件另有硬链接，在他人可写的文件夹里不写入"},
        {EEXIST, "可用的名字都已被占用"},
        {0, "原因不明"},
        {EINVAL, nullptr},
        {EMFILE, nullptr},
    };
    for (const reason_case& c : cases) {
        SCOPED_TRACE(c.error);
        const char* told = file_reason(c.error);
        if (c.reason == nullptr) {
            EXPECT_EQ(told, nullptr);
        } else {
            ASSERT_NE(told, nullptr);
            // file_reason returns GBK bytes, so the UTF-8 expectation is converted before
            // comparing.
            EXPECT_EQ(std::string(told), gbk(c.reason));
        }
    }
}

// Both failures go to standard error only: the name, a full-width colon, then either the program's
// words or, for EMFILE, strerror's text.
TEST(FileReasons, ToldOnStandardErrorAfterTheConsole) {
    buffer_console console;
    console.attach("");
    say_file_failure("report.txt", EROFS);
    say_file_failure("engineer.txt", EMFILE);
    console_flush();
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, gbk("report.txt：文件系统是只读的\n") + "engineer.txt" + gbk("：") +
                               std::strerror(EMFILE) + "\n");
}

// A name from the folder may hold any bytes: where standard error is a
// terminal, only its whole characters reach it; anywhere else all of them.
TEST(FileReasons, NameShowsWholeCharactersOnlyAtATerminal) {
    // The name mixes printable ASCII with escape and control bytes and with bytes that may not
    // form whole characters.
    const char name[] =
        "engineer.txt.save\x9B"
        "31m\x1B[2J\x9B\x40\x80\xD5";
    buffer_console console;
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        if (terminal) {
            console.attach_as_terminal("");
        } else {
            console.attach("");
        }
        say_file_failure(name, EIO);
        // At a terminal, bytes that are not part of a whole printable character become '?' while
        // whole characters stay. Through a pipe the name is passed on byte for byte.
        std::string shown = terminal ? "engineer.txt.save?31m?[2J\x9B\x40\x80?" : name;
        EXPECT_EQ(console.err, shown + gbk("：输入/输出错误\n"));
    }
}

}  // namespace
