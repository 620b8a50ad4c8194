#pragma once

// The data file's records as bytes, and the answers a user types to make
// one.  The layout is written out here, apart from the program's own
// record type, so that a field moved in one shows against the other.

#include <cstddef>
#include <cstdint>
#include <string>

namespace record {

constexpr size_t size = 160;

// Where each field starts, and the width of each text.
constexpr size_t id = 0, basic_wage = 4, work_days = 8, work_years = 12, reserved_amount = 16,
                 gap_after_amount = 20, salary = 24, name = 32, native_place = 52, address = 72,
                 phone = 122, birth_year = 144, birth_month = 148, birth_day = 152,
                 gap_at_end = 156;
constexpr size_t name_width = 20, native_place_width = 20, address_width = 50, phone_width = 22;

}  // namespace record

// Little-endian numbers at `at` of a record's bytes.
void put_u32(std::string& rec, size_t at, uint32_t v);
void put_u64(std::string& rec, size_t at, uint64_t v);
void put_i32(std::string& rec, size_t at, int32_t v);
void put_f32(std::string& rec, size_t at, float v);
void put_f64(std::string& rec, size_t at, double v);
uint32_t get_u32(const std::string& rec, size_t at);
int32_t get_i32(const std::string& rec, size_t at);
float get_f32(const std::string& rec, size_t at);
double get_f64(const std::string& rec, size_t at);

// `bytes` over the record's bytes from `at` on, whatever field they cross.
void put_bytes(std::string& rec, size_t at, const std::string& bytes);

// A text field: the text's bytes, then `rest` to the end of the field,
// with one NUL right after the text when it is shorter than the field.
void put_text(std::string& rec, size_t at, size_t width, const std::string& bytes,
              char rest = '\0');

// The `k`-th record of a data file's bytes.
std::string record_of(const std::string& file, size_t k);

// An engineer as the add dialogue takes it; texts in UTF-8.
struct person {
    int32_t id;
    std::string name, native_place, address, phone;
    int32_t birth_year, birth_month, birth_day;
    std::string wage_typed, wage_shown;  // as typed, and as "%f" shows it
    int32_t work_days, work_years;
};

// The answers of the field dialogue, name to years of work, as typed (GBK).
std::string typed_fields(const person& p);

// Choice 1, the id and the answers of the field dialogue.
std::string typed_add(const person& p);

// What a record holds beyond what is typed: the fields no dialogue asks,
// the two gaps, and a fill for the bytes after each text's NUL.
struct hidden {
    double salary = 0;
    float reserved = 0;
    uint32_t gaps = 0;
    char rest = '\0';
};

// The record of `p`; with nothing hidden, the one that adding `p` leaves
// in a slot never used before.
std::string image(const person& p, const hidden& h = {});

// The `k`-th record as another program might have left it: noise
// everywhere, a short name ended by a NUL with noise after it, and line-end
// and end-of-file bytes in the two gaps, which a text-mode write or read
// would change.
std::string crafted_record(uint32_t k);

// A data file of `n` crafted records, the 0-th first.
std::string crafted_records(uint32_t n);
