#pragma once

#include <cstddef>
#include <cstdint>

// One engineer's record.  Its image in memory is exactly its 160-byte
// record in the data file (little-endian, two 4-byte gaps), so records are
// copied, saved and loaded as plain blocks of bytes.
struct engineer {
    int32_t id;
    float basic_wage;
    int32_t work_days;
    int32_t work_years;
    float reserved_amount;  // no dialogue asks for it or shows it
    char gap_after_amount[4];
    double salary;
    char name[20];
    char native_place[20];
    char address[50];
    char phone[22];
    int32_t birth_year;
    int32_t birth_month;
    int32_t birth_day;
    char gap_at_end[4];
};

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "binary32 and binary64 reals");
static_assert(sizeof(engineer) == 160, "a record is 160 bytes");
static_assert(offsetof(engineer, id) == 0, "record layout");
static_assert(offsetof(engineer, basic_wage) == 4, "record layout");
static_assert(offsetof(engineer, work_days) == 8, "record layout");
static_assert(offsetof(engineer, work_years) == 12, "record layout");
static_assert(offsetof(engineer, reserved_amount) == 16, "record layout");
static_assert(offsetof(engineer, gap_after_amount) == 20, "record layout");
static_assert(offsetof(engineer, salary) == 24, "record layout");
static_assert(offsetof(engineer, name) == 32, "record layout");
static_assert(offsetof(engineer, native_place) == 52, "record layout");
static_assert(offsetof(engineer, address) == 72, "record layout");
static_assert(offsetof(engineer, phone) == 122, "record layout");
static_assert(offsetof(engineer, birth_year) == 144, "record layout");
static_assert(offsetof(engineer, birth_month) == 148, "record layout");
static_assert(offsetof(engineer, birth_day) == 152, "record layout");
static_assert(offsetof(engineer, gap_at_end) == 156, "record layout");

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the data file holds little-endian records; this machine is not"
#endif

constexpr int32_t MAX_ENGINEERS = 10;

// The roster: records in slots 0 to engineer_count - 1; the slots past them
// keep whatever they last held.
extern engineer engineers[MAX_ENGINEERS];
extern int32_t engineer_count;

// 1 once a save has been made and no add, delete, modify or clear since.
extern int32_t saved_flag;

// Puts every record, the count, the flag and the salary figures back to the
// all-zero state of a fresh start.
void roster_reset();
