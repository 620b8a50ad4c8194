/*
 * Builds and reads the data file's 160-byte records as raw bytes. Little-endian put and get
 * helpers place numbers and texts at the offsets named in `record`. `image` lays out a typed
 * person plus its hidden extras, and `crafted_record` makes noisy records whose gaps hold line-end
 * bytes. The helpers index with `at` or check bounds first, so a write past the record throws
 * rather than growing it.
 */
#include "records.h"

#include <cstring>
#include <stdexcept>

#include "dialogue.h"
#include "gbk.h"

void put_u32(std::string& rec, size_t at, uint32_t v) {
    // Byte k takes bits 8k to 8k+7, so 0x01020304 is stored as 04 03 02 01.
    for (size_t k = 0; k < 4; ++k) rec.at(at + k) = static_cast<char>((v >> (8 * k)) & 0xFF);
}

void put_u64(std::string& rec, size_t at, uint64_t v) {
    // Low word first, then high word, keeping all eight bytes little-endian.
    put_u32(rec, at, static_cast<uint32_t>(v));
    put_u32(rec, at + 4, static_cast<uint32_t>(v >> 32));
}

void put_i32(std::string& rec, size_t at, int32_t v) { put_u32(rec, at, static_cast<uint32_t>(v)); }

void put_f32(std::string& rec, size_t at, float v) {
    uint32_t bits;
    // memcpy takes the float's bit pattern as it is, with no numeric conversion.
    std::memcpy(&bits, &v, 4);
    put_u32(rec, at, bits);
}

void put_f64(std::string& rec, size_t at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    put_u64(rec, at, bits);
}

uint32_t get_u32(const std::string& rec, size_t at) {
    uint32_t v = 0;
    // Walks from the highest byte down, shifting each one in, which mirrors put_u32.
    for (size_t k = 4; k-- > 0;) v = (v << 8) | static_cast<unsigned char>(rec.at(at + k));
    return v;
}

int32_t get_i32(const std::string& rec, size_t at) {
    return static_cast<int32_t>(get_u32(rec, at));
}

float get_f32(const std::string& rec, size_t at) {
    uint32_t bits = get_u32(rec, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

double get_f64(const std::string& rec, size_t at) {
    // The high word sits at `at + 4`, matching put_u64.
    uint64_t bits = (static_cast<uint64_t>(get_u32(rec, at + 4)) << 32) | get_u32(rec, at);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void put_bytes(std::string& rec, size_t at, const std::string& bytes) {
    // Without this check, replace would clip its range at the end and lengthen the record instead
    // of failing.
    if (at + bytes.size() > rec.size()) throw std::out_of_range("put_bytes past the record");
    rec.replace(at, bytes.size(), bytes);
}

void put_text(std::string& rec, size_t at, size_t width, const std::string& bytes, char rest) {
    if (bytes.size() > width) throw std::length_error("text wider than its field");
    // A text exactly `width` long gets no NUL. For example, "zhang" in a 20-byte field takes bytes
    // 0–4, a NUL at 5, then `rest` in 6–19.
    for (size_t i = 0; i < width; ++i) rec.at(at + i) = i < bytes.size() ? bytes[i] : rest;
    if (bytes.size() < width) rec[at + bytes.size()] = '\0';
}

std::string record_of(const std::string& file, size_t k) {
    // A short last record comes back short, and `k` past the file's end throws out_of_range.
    return file.substr(k * record::size, record::size);
}

namespace {

std::string num(int32_t v) { return std::to_string(v); }

}  // namespace

std::string typed_fields(const person& p) {
    // One answer per line, except the birth date, which is typed as three space-separated numbers
    // on one line; the wage stays exactly as typed.
    return gbk(p.name + "\n" + p.native_place + "\n" + p.address + "\n" + p.phone + "\n" +
               num(p.birth_year) + " " + num(p.birth_month) + " " + num(p.birth_day) + "\n" +
               p.wage_typed + "\n" + num(p.work_days) + "\n" + num(p.work_years) + "\n");
}

std::string typed_add(const person& p) { return "1\n" + num(p.id) + "\n" + typed_fields(p); }

std::string image(const person& p, const hidden& h) {
    std::string rec(record::size, '\0');
    put_i32(rec, record::id, p.id);
    // The stored wage is the typed text parsed by stof, which throws when the text does not start
    // with a number.
    put_f32(rec, record::basic_wage, std::stof(p.wage_typed));
    put_i32(rec, record::work_days, p.work_days);
    put_i32(rec, record::work_years, p.work_years);
    put_f32(rec, record::reserved_amount, h.reserved);
    // The same `gaps` value fills both gaps.
    put_u32(rec, record::gap_after_amount, h.gaps);
    put_f64(rec, record::salary, h.salary);
    // Texts become GBK before the width check, so widths count GBK bytes, not UTF-8 bytes.
    put_text(rec, record::name, record::name_width, gbk(p.name), h.rest);
    put_text(rec, record::native_place, record::native_place_width, gbk(p.native_place), h.rest);
    put_text(rec, record::address, record::address_width, gbk(p.address), h.rest);
    put_text(rec, record::phone, record::phone_width, gbk(p.phone), h.rest);
    put_i32(rec, record::birth_year, p.birth_year);
    put_i32(rec, record::birth_month, p.birth_month);
    put_i32(rec, record::birth_day, p.birth_day);
    put_u32(rec, record::gap_at_end, h.gaps);
    return rec;
}

std::string crafted_record(uint32_t k) {
    // Seed k+1 gives each record its own noise, the same on every run.
    std::string r = noise(record::size, k + 1);
    // Only "n<k>" and its NUL are set; the noise after the NUL stays.
    put_bytes(r, record::name, "n" + std::to_string(k) + std::string(1, '\0'));
    put_bytes(r, record::gap_after_amount, "\r\n\x1a\n");
    put_bytes(r, record::gap_at_end, std::string("\n\0\r\x1a", 4));
    return r;
}

std::string crafted_records(uint32_t n) {
    std::string all;
    for (uint32_t k = 0; k < n; ++k) all += crafted_record(k);
    return all;
}
