// The roster operations called in-process: the date rule, the salary
// arithmetic, the sort order and what the slots hold after an operation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "buffer_console.h"
#include "gbk.h"
#include "records.h"
#include "text_search.h"
#include "roster/engineer.h"
#include "roster/operations.h"

namespace {

// Every test starts from the all-zero roster of a fresh run.
class RosterUnit : public ::testing::Test {
protected:
    // Resetting both before and after each test keeps one test's roster, count and flags from
    // reaching the next. The roster is global state shared by every test in the process.
    void SetUp() override { roster_reset(); }
    void TearDown() override { roster_reset(); }

    // Runs one operation on `input` and collects all it printed.
    void run(void (*operation)(), const std::string& input) {
        // attach first replaces the whole buffer_console, so out, err and pos describe only this
        // operation. console_flush runs before returning, so the test reads the output after it
        // has been flushed.
        console.attach(input);
        operation();
        console_flush();
    }

    // This is the byte-buffer console that each run attaches. After an operation, out holds what
    // it printed and pos holds how many input bytes it consumed.
    buffer_console console;
};

// Puts a text into a field: its bytes, then zeros to the end of the field
// (no NUL at all when the text fills the field).
template <size_t N>
void set_text(char (&field)[N], const std::string& bytes) {
    // On failure, an ASSERT inside this helper returns only from set_text, not from the test.
    // Without the check, a text longer than N would be copied past the end of the field.
    ASSERT_LE(bytes.size(), N);
    // Zeroing first makes every byte after the text known. This lets whole records be compared
    // with memcmp.
    std::memset(field, 0, N);
    std::memcpy(field, bytes.data(), bytes.size());
}

// field_bytes returns all N bytes, including those after the first NUL. std::string(field) would
// stop at that NUL, so it could not show what an operation left behind past a shorter text.
template <size_t N>
std::string field_bytes(const char (&field)[N]) {
    return std::string(field, N);
}

// The value is formatted with printf's "%.*f", so fixed(447.0, 6) is "447.000000" and fixed(447.0,
// 2) is "447.00".
std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// ---------------------------------------------------------------------------
// is_valid_date

struct date_case {
    // valid is 1 or 0, compared with EXPECT_EQ. A valid date must therefore yield exactly 1, not
    // just any nonzero value.
    int32_t year, month, day;
    int32_t valid;
};

// With this, gtest names a failing parameter by its date, for example 1900-2-29, instead of
// dumping raw bytes.
void PrintTo(const date_case& c, std::ostream* os) {
    *os << c.year << '-' << c.month << '-' << c.day;
}

class ValidDate : public ::testing::TestWithParam<date_case> {};

TEST_P(ValidDate, FollowsTheGregorianCalendar) {
    const date_case& c = GetParam();
    EXPECT_EQ(is_valid_date(c.year, c.month, c.day), c.valid);
}

// The leap-year cases trace the rule. 2004 is divisible by 4 and leap. 1900 and 2100 are divisible
// by 100 but not 400, so they are not leap. 2000 and 2400 are divisible by 400 and leap again.
INSTANTIATE_TEST_SUITE_P(
    Dates, ValidDate,
    ::testing::Values(
        // February: leap by 4, not by 100, again by 400.
        date_case{2000, 2, 29, 1}, date_case{1900, 2, 29, 0}, date_case{1900, 2, 28, 1},
        date_case{2004, 2, 29, 1}, date_case{2005, 2, 29, 0}, date_case{2005, 2, 28, 1},
        date_case{1996, 2, 30, 0}, date_case{2100, 2, 29, 0}, date_case{2400, 2, 29, 1},
        // 30-day months.
        date_case{1990, 4, 30, 1}, date_case{1990, 4, 31, 0}, date_case{1990, 6, 31, 0},
        date_case{1990, 9, 31, 0}, date_case{1990, 11, 30, 1}, date_case{1990, 11, 31, 0},
        // 31-day months.
        date_case{1990, 1, 31, 1}, date_case{1990, 1, 32, 0}, date_case{1990, 3, 31, 1},
        date_case{1990, 5, 31, 1}, date_case{1990, 7, 31, 1}, date_case{1990, 8, 31, 1},
        date_case{1990, 10, 31, 1}, date_case{1990, 12, 31, 1}, date_case{1990, 12, 32, 0},
        // Day 0 and below, in every kind of month.
        date_case{1990, 1, 0, 0}, date_case{2000, 2, 0, 0}, date_case{1990, 4, 0, 0},
        date_case{1990, 5, -1, 0}, date_case{1990, 1, 1, 1},
        // Months that do not exist.
        date_case{1990, 0, 1, 0}, date_case{1990, 13, 1, 0}, date_case{1990, -1, 1, 0},
        date_case{1990, -2, 15, 0}, date_case{1990, 0, 0, 0}));

// ---------------------------------------------------------------------------
// The salary arithmetic

struct salary_case {
    const char* what;
    int32_t work_days;
    float basic_wage;
    int32_t work_years;
    const char* benefit;    // typed
    const char* insurance;  // typed
    const char* stored;     // the stored salary as "%f" prints it
    double exact;           // the stored salary, worked out apart from the program
};

void PrintTo(const salary_case& c, std::ostream* os) { *os << c.what; }

// RosterUnit supplies the reset and run helpers, and WithParamInterface supplies the salary_case
// for each instance.
class SalaryArithmetic : public RosterUnit, public ::testing::WithParamInterface<salary_case> {};

TEST_P(SalaryArithmetic, StoresTheDoublePrecisionResult) {
    const salary_case& c = GetParam();
    engineer_count = 1;
    engineer& e = engineers[0];
    e.id = 7;
    e.work_days = c.work_days;
    e.basic_wage = c.basic_wage;
    e.work_years = c.work_years;
    // A nonzero reserved amount and a name give the final memcmp something to catch if the
    // operation writes to them.
    e.reserved_amount = 2.5f;
    set_text(e.name, "Zhang");
    engineer before = e;

    // The first answer, 1, is the 1-based position of engineers[0]. The next two answers are the
    // typed benefit and insurance.
    run(compute_salary, std::string("1\n") + c.benefit + "\n" + c.insurance + "\n");

    EXPECT_EQ(fixed(e.salary, 6), c.stored);
    // Exact equality checks every bit of the double, not just the six printed decimals. For the
    // worked example, 220 + 300 + 10 = 530, times 0.9 is 477, minus 30 is 447, so 447.0 must
    // match.
    EXPECT_EQ(e.salary, c.exact);
    // The last printed line must be a colon followed by the salary to two decimals, for example
    // ":447.00\n".
    std::string line = std::string(":") + fixed(e.salary, 2) + "\n";
    // Without this guard, a shorter output would make size minus line.size() wrap around, and
    // substr would throw.
    ASSERT_GE(console.out.size(), line.size());
    EXPECT_EQ(console.out.substr(console.out.size() - line.size()), line);
    // Only the salary changed.
    before.salary = e.salary;
    // Copying the new salary into the snapshot and comparing the whole struct catches a change to
    // any other field or padding byte.
    EXPECT_EQ(std::memcmp(&before, &e, sizeof e), 0);
    EXPECT_EQ(engineer_count, 1);
}

// Each exact value was worked out apart from the program, step by step in
// binary64 (Python floats), from the binary32 inputs: 123.45 is
// 123.4499969482421875, 88.8 is 88.8000030517578125 and 12.34 is
// 12.340000152587890625 as binary32.
INSTANTIATE_TEST_SUITE_P(Figures, SalaryArithmetic,
                         ::testing::Values(
                             // (220 + 300 + 5 x 200 / 100) x 0.9 - 30
                             salary_case{"worked example", 22, 300.0f, 5, "200", "30", "447.000000",
                                         447.0},
                             // (210 + 123.4499969482421875 + 7 x 88.8000030517578125 / 100) x 0.9
                             // - 12.340000152587890625 = 293.35939729309081...  Decimal arithmetic
                             // would give 293.359400, binary32 steps 293.359406.
                             salary_case{"single precision inputs", 21, 123.45f, 7, "88.8", "12.34",
                                         "293.359397", 0x1.255c017604189p+8},
                             // 1000000 x 88.8000030517578125 / 100 x 0.9 = 799200.02746582031...;
                             // a binary32 product of years and benefit would lose the .027466.
                             salary_case{"large years", 0, 0.0f, 1000000, "88.8", "0",
                                         "799200.027466", 0x1.863c00e100000p+19},
                             // 13 x 0.9 is 11.700000000000001; 13 x 9 / 10 would be 11.7.
                             salary_case{"times the binary64 0.9", 1, 3.0f, 0, "0", "0",
                                         "11.700000", 0x1.7666666666667p+3},
                             // 1 x 35 / 100 = 0.35 exactly rounded, x 0.9 = 0x1.428f5c28f5c29p-2;
                             // 35 x 0.01 would be 0.35000000000000003 and end one unit higher.
                             salary_case{"divided by 100, not times 0.01", 0, 0.0f, 1, "35", "0",
                                         "0.315000", 0x1.428f5c28f5c29p-2},
                             salary_case{"all zero", 0, 0.0f, 0, "0", "0", "0.000000", 0.0},
                             salary_case{"negative", 0, 0.0f, 0, "0", "100", "-100.000000", -100.0},
                             // work_days x 10 as a wrapping 32-bit product, then x 0.9:
                             // 3000000000 - 2^32 = -1294967296
                             salary_case{"3000000000 wraps", 300000000, 0.0f, 0, "0", "0",
                                         "-1165470566.400000", -0x1.15dead999999ap+30},
                             // -3000000000 + 2^32 = 1294967296
                             salary_case{"-3000000000 wraps", -300000000, 0.0f, 0, "0", "0",
                                         "1165470566.400000", 0x1.15dead999999ap+30},
                             // 2147483650 - 2^32 = -2147483646
                             salary_case{"just past the top", 214748365, 0.0f, 0, "0", "0",
                                         "-1932735281.400000", -0x1.ccccccc59999ap+30},
                             // 21474836470 - 5 x 2^32 = -10
                             salary_case{"largest days", std::numeric_limits<int32_t>::max(), 0.0f,
                                         0, "0", "0", "-9.000000", -9.0},
                             // -21474836480 + 5 x 2^32 = 0
                             salary_case{"smallest days", std::numeric_limits<int32_t>::min(), 0.0f,
                                         0, "0", "0", "0.000000", 0.0}));

// Every salary starts at -1.0 as a marker, so any record the operation writes to shows a new
// value.
TEST_F(RosterUnit, SalaryGoesToTheChosenPositionOnly) {
    engineer_count = 3;
    for (int32_t k = 0; k < 3; ++k) {
        engineers[k].id = 10 + k;
        engineers[k].work_days = 22;
        engineers[k].basic_wage = 300.0f;
        engineers[k].work_years = 5;
        engineers[k].salary = -1.0;
    }
    // Positions 0, 4 and -1 lie outside 1..3 and are expected to be passed over. Then 2 selects
    // engineers[1], whose figures give 447.
    run(compute_salary, "0\n4\n-1\n2\n200\n30\n");
    EXPECT_EQ(engineers[0].salary, -1.0);
    EXPECT_EQ(engineers[1].salary, 447.0);
    EXPECT_EQ(engineers[2].salary, -1.0);
    // The result line names the record's id (11), not the position typed.
    EXPECT_NE(console.out.find(gbk("编号是11的")), std::string::npos);
    // The last 8 bytes are exactly ":447.00\n": the colon, six characters of the number, and the
    // newline.
    EXPECT_EQ(console.out.substr(console.out.size() - 8), ":447.00\n");
}

// ---------------------------------------------------------------------------
// The sort

struct sort_record {
    int32_t id;
    // The bytes may contain NULs or fill all 20 bytes, so a std::string is used rather than a C
    // string.
    std::string name;  // raw bytes of the 20-byte field
    int32_t work_years;
};

struct sort_case {
    const char* what;
    int32_t method;
    // This must be shorter than the slot array, because the test writes a sentinel into the slot
    // right after the last record.
    std::vector<sort_record> roster;
    std::vector<int> order;  // the original positions, 1-based, in the new order
};

void PrintTo(const sort_case& c, std::ostream* os) { *os << c.what; }

class SortOrder : public RosterUnit, public ::testing::WithParamInterface<sort_case> {};

TEST_P(SortOrder, MovesWholeRecordsStably) {
    const sort_case& c = GetParam();
    engineer_count = static_cast<int32_t>(c.roster.size());
    std::vector<engineer> originals;
    for (size_t k = 0; k < c.roster.size(); ++k) {
        engineer& e = engineers[k];
        e.id = c.roster[k].id;
        set_text(e.name, c.roster[k].name);
        e.work_years = c.roster[k].work_years;
        // Marks that must travel with the record.
        e.salary = 1000.0 + static_cast<double>(k);
        e.reserved_amount = static_cast<float>(k) + 0.5f;
        e.gap_after_amount[0] = static_cast<char>('a' + k);
        e.gap_at_end[3] = static_cast<char>('A' + k);
        set_text(e.phone, "record " + std::to_string(k + 1));
        // Descending, so a name compared past its field would reorder.
        set_text(e.native_place, std::string(1, static_cast<char>('z' - k)));
        // The snapshot is taken after every field is filled, so it is the exact expected content
        // of whichever slot the record lands in.
        originals.push_back(e);
    }
    // A slot past the roster must stay out of the sort.
    engineers[c.roster.size()].id = std::numeric_limits<int32_t>::min();
    set_text(engineers[c.roster.size()].name, "");
    engineers[c.roster.size()].work_years = std::numeric_limits<int32_t>::max();

    // The typed method selects the key: 1 is id ascending, 2 is name bytes ascending, and 3 is
    // work years descending.
    run(sort_engineers, std::to_string(c.method) + "\n");

    // This must be a fatal assertion, because the loop below indexes originals through order.
    ASSERT_EQ(c.order.size(), c.roster.size());
    for (size_t k = 0; k < c.order.size(); ++k) {
        // order holds 1-based original positions, so the record expected at slot k is
        // originals[order[k] - 1].
        const engineer& expected = originals[static_cast<size_t>(c.order[k] - 1)];
        // phone holds "record N", so the failure message names which original record actually sits
        // in the slot.
        EXPECT_EQ(std::memcmp(&engineers[k], &expected, sizeof(engineer)), 0)
            << "slot " << k << " holds " << engineers[k].phone << ", expected record "
            << c.order[k];
    }
    EXPECT_EQ(engineers[c.roster.size()].id, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(engineer_count, static_cast<int32_t>(c.roster.size()));
}

// These are shorthands for the extreme keys in the cases below.
const int32_t int_min = std::numeric_limits<int32_t>::min();
const int32_t int_max = std::numeric_limits<int32_t>::max();

// Tracing "names without NUL": 19 A's is a prefix of 20 A's, so record 3 comes first. The two 20-A
// records, 1 and 4, keep their original order. Then comes 19 A's followed by B, giving {3, 1, 4,
// 2}. For "ids as signed numbers", the keys 0, max, -1, min give {4, 3, 1, 2}.
INSTANTIATE_TEST_SUITE_P(
    Keys, SortOrder,
    ::testing::Values(
        sort_case{
            "ids ascend", 1, {{5, "e", 0}, {3, "c", 0}, {9, "i", 0}, {1, "a", 0}}, {4, 2, 1, 3}},
        sort_case{"equal ids keep their order",
                  1,
                  {{5, "a", 0}, {3, "b", 0}, {5, "c", 0}, {3, "d", 0}},
                  {2, 4, 1, 3}},
        sort_case{"ids as signed numbers",
                  1,
                  {{0, "", 0}, {int_max, "", 0}, {-1, "", 0}, {int_min, "", 0}},
                  {4, 3, 1, 2}},
        sort_case{
            "sorted ids stay", 1, {{1, "", 0}, {2, "", 0}, {2, "", 0}, {3, "", 0}}, {1, 2, 3, 4}},
        sort_case{
            "reversed ids", 1, {{4, "", 0}, {3, "", 0}, {2, "", 0}, {1, "", 0}}, {4, 3, 2, 1}},
        // Latin before GBK, upper case before lower case, a prefix first.
        sort_case{"names as bytes",
                  2,
                  {{0, "zeta", 0},
                   {0, "\xD5\xC5\xC8\xFD", 0},
                   {0, "Zed", 0},
                   {0, "Z", 0},
                   {0, "abc", 0},
                   {0, "Zeta", 0}},
                  {4, 3, 6, 5, 1, 2}},
        sort_case{"bytes are unsigned",
                  2,
                  {{0, "\xB0\xA1", 0}, {0, "\x81\x40", 0}, {0, "~", 0}, {0, "\xFE\xFE", 0}},
                  {3, 2, 1, 4}},
        sort_case{"equal names keep their order",
                  2,
                  {{0, "Bob", 0}, {0, "Al", 0}, {0, "Bob", 0}, {0, "Al", 0}},
                  {2, 4, 1, 3}},
        sort_case{
            "bytes after the NUL do not count",
            2,
            {{0, std::string("Al\0zzz", 6), 0}, {0, std::string("Al\0aaa", 6), 0}, {0, "A", 0}},
            {3, 1, 2}},
        // A name that fills its field has no NUL: all 20 bytes are the name.
        sort_case{"names without NUL",
                  2,
                  {{0, std::string(20, 'A'), 0},
                   {0, std::string(19, 'A') + "B", 0},
                   {0, std::string(19, 'A'), 0},
                   {0, std::string(20, 'A'), 0}},
                  {3, 1, 4, 2}},
        sort_case{"years descend", 3, {{0, "", 2}, {0, "", 10}, {0, "", 5}}, {2, 3, 1}},
        sort_case{"sorted years stay", 3, {{0, "", 10}, {0, "", 5}, {0, "", 2}}, {1, 2, 3}},
        sort_case{"equal years keep their order",
                  3,
                  {{0, "", 5}, {0, "", 7}, {0, "", 5}, {0, "", 7}},
                  {2, 4, 1, 3}},
        sort_case{"years as signed numbers",
                  3,
                  {{0, "", -3}, {0, "", int_min}, {0, "", int_max}, {0, "", 0}},
                  {3, 4, 1, 2}},
        sort_case{"one record", 2, {{1, "x", 1}}, {1}}, sort_case{"empty roster", 1, {}, {}}));

TEST_F(RosterUnit, SortAsksAgainUntilTheMethodIsOneToThree) {
    engineer_count = 2;
    engineers[0].work_years = 1;
    engineers[1].work_years = 2;
    // Methods 0, 4 and -1 are each refused, and 3 sorts by years descending. So the record with 2
    // years moves to slot 0.
    run(sort_engineers, "0\n4\n-1\n3\n");
    EXPECT_EQ(engineers[0].work_years, 2);
    // The first prompt and three re-asks, and nothing else.
    const std::string again = gbk("请选择正确的排序方式");
    EXPECT_EQ(count_of(console.out, again), 3u);
}

// ---------------------------------------------------------------------------
// What the slots hold after deleting, clearing, adding and modifying

void fill_record(engineer& e, int32_t id, const std::string& name) {
    e.id = id;
    e.basic_wage = 100.0f * static_cast<float>(id);
    e.work_days = id;
    e.work_years = id;
    e.reserved_amount = static_cast<float>(id);
    e.salary = 10.0 * id;
    set_text(e.name, name);
    set_text(e.native_place, name + " place");
    set_text(e.address, name + " address");
    set_text(e.phone, name + " phone");
    e.birth_year = 1990;
    e.birth_month = id;
    e.birth_day = id;
}

TEST_F(RosterUnit, DeleteMovesLaterRecordsDownAndLeavesTheFreedSlot) {
    engineer_count = 3;
    fill_record(engineers[0], 1, "A");
    fill_record(engineers[1], 2, "B");
    fill_record(engineers[2], 3, "C");
    // The copy of record C is taken before the delete, to check that the shift moves it byte for
    // byte.
    engineer c = engineers[2];
    // Setting the flag first shows that the delete itself clears it back to 0.
    saved_flag = 1;
    // The answer 1 deletes the first position, the record with id 1.
    run(delete_engineer, "1\n");
    EXPECT_EQ(engineer_count, 2);
    EXPECT_EQ(saved_flag, 0);
    EXPECT_EQ(engineers[0].id, 2);
    EXPECT_EQ(std::memcmp(&engineers[1], &c, sizeof c), 0);
    // The slot given up still holds the former last record.
    EXPECT_EQ(std::memcmp(&engineers[2], &c, sizeof c), 0);
}

TEST_F(RosterUnit, ClearZeroesTheNumbersAndLeavesTheTexts) {
    engineer_count = 2;
    fill_record(engineers[0], 1, "A");
    fill_record(engineers[1], 2, "B");
    fill_record(engineers[2], 3, "C");  // past the roster
    engineer beyond = engineers[2];
    // A byte in the padding gap shows that clearing resets fields one by one rather than zeroing
    // the whole record.
    engineers[0].gap_after_amount[1] = 'g';
    saved_flag = 1;
    // No input is given, so clearing must finish without reading anything.
    run(clear_engineers, "");
    EXPECT_EQ(engineer_count, 0);
    EXPECT_EQ(saved_flag, 0);
    for (int k = 0; k < 2; ++k) {
        const engineer& e = engineers[k];
        EXPECT_EQ(e.id, 0);
        EXPECT_EQ(e.basic_wage, 0.0f);
        EXPECT_EQ(e.work_days, 0);
        EXPECT_EQ(e.work_years, 0);
        EXPECT_EQ(e.reserved_amount, 0.0f);
        EXPECT_EQ(e.salary, 0.0);
        // EXPECT_EQ treats -0.0 as equal to 0.0, so the sign bit is checked separately to require
        // +0.0.
        EXPECT_FALSE(std::signbit(e.salary));
        EXPECT_EQ(e.birth_year, 0);
        EXPECT_EQ(e.birth_month, 0);
        EXPECT_EQ(e.birth_day, 0);
        std::string name = k == 0 ? "A" : "B";
        // std::string reads only up to the first NUL, so this checks the text that is visible, not
        // the bytes after it.
        EXPECT_EQ(std::string(e.name), name);
        EXPECT_EQ(std::string(e.native_place), name + " place");
        EXPECT_EQ(std::string(e.address), name + " address");
        EXPECT_EQ(std::string(e.phone), name + " phone");
    }
    EXPECT_EQ(engineers[0].gap_after_amount[1], 'g');
    // The slot past the cleared count must keep every byte of its earlier content.
    EXPECT_EQ(std::memcmp(&engineers[2], &beyond, sizeof beyond), 0);
}

// The answers of the field dialogue: four words, a date, wage, days, years.
const std::string new_fields =
    typed_fields(person{0, "Li", "Xi", "Rd", "T1", 1990, 5, 3, "800", "800.000000", 22, 5});

// After the reset the count is 0, so the new record goes into slot 0, which already holds an older
// record.
TEST_F(RosterUnit, AddingIntoAUsedSlotKeepsWhatTheDialogueDoesNotAsk) {
    fill_record(engineers[0], 9, "Ouyang-Long");
    engineers[0].gap_at_end[0] = 'x';
    engineer old = engineers[0];
    // The answer 12 is the new id. The field answers follow.
    run(input_engineer, std::string("12\n") + new_fields);
    const engineer& e = engineers[0];
    EXPECT_EQ(engineer_count, 1);
    EXPECT_EQ(e.id, 12);
    // Only "Li" and its NUL are written. The bytes from the fourth onward still hold the remainder
    // of "Ouyang-Long".
    EXPECT_EQ(field_bytes(e.name), std::string("Li\0", 3) + field_bytes(old.name).substr(3));
    EXPECT_EQ(field_bytes(e.address), std::string("Rd\0", 3) + field_bytes(old.address).substr(3));
    // The dialogue asks for neither salary nor reserved amount, so both keep the old record's
    // values.
    EXPECT_EQ(e.salary, old.salary);
    EXPECT_EQ(e.reserved_amount, old.reserved_amount);
    EXPECT_EQ(e.gap_at_end[0], 'x');
    EXPECT_EQ(e.basic_wage, 800.0f);
    EXPECT_EQ(e.work_days, 22);
    EXPECT_EQ(e.work_years, 5);
    EXPECT_EQ(e.birth_year, 1990);
    EXPECT_EQ(e.birth_month, 5);
    EXPECT_EQ(e.birth_day, 3);
}

TEST_F(RosterUnit, ModifyKeepsIdSalaryAndReservedAmount) {
    engineer_count = 2;
    fill_record(engineers[0], 1, "A");
    fill_record(engineers[1], 2, "Bartholomew");
    engineer first = engineers[0];
    engineer old = engineers[1];
    saved_flag = 1;
    // With a count of 2, positions 0, 3 and -2 are expected to be refused. Then 2 selects
    // engineers[1].
    run(modify_engineer, std::string("0\n3\n-2\n2\n") + new_fields);
    const engineer& e = engineers[1];
    EXPECT_EQ(e.id, old.id);
    EXPECT_EQ(e.salary, old.salary);
    EXPECT_EQ(e.reserved_amount, old.reserved_amount);
    // The long old name makes the bytes past "Li\0" nonzero, so a write of the whole field would
    // show.
    EXPECT_EQ(field_bytes(e.name), std::string("Li\0", 3) + field_bytes(old.name).substr(3));
    EXPECT_EQ(e.basic_wage, 800.0f);
    EXPECT_EQ(e.work_days, 22);
    // A modification marks the roster unsaved.
    EXPECT_EQ(saved_flag, 0);
    EXPECT_EQ(engineer_count, 2);
    EXPECT_EQ(std::memcmp(&engineers[0], &first, sizeof first), 0);
}

TEST_F(RosterUnit, FullRosterRefusesWithoutReading) {
    engineer_count = MAX_ENGINEERS;
    saved_flag = 1;
    run(input_engineer, "5\n");
    // A pos of 0 shows that none of "5\n" was consumed. The operation refused before its first
    // read.
    EXPECT_EQ(console.pos, 0u);
    EXPECT_EQ(engineer_count, MAX_ENGINEERS);
    // The flag stays at 1, so a refused add does not count as a change.
    EXPECT_EQ(saved_flag, 1);
}

}  // namespace
