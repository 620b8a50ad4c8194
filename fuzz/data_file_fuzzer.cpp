// Takes arbitrary bytes as "engineer.txt" and runs the operations that show
// or move loaded records: load, save, list, query by number and by name,
// sort by name, report, save again.  Every output is compared with one
// composed here from the record bytes by the C library's printf, so a field
// read past its width, a number printed wrong or a record moved wrong shows
// up as a difference.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/texts.h"
#include "files/files.h"
#include "fuzz/fuzz_support.h"
#include "roster/engineer.h"
#include "roster/operations.h"

namespace {

constexpr size_t record_size = sizeof(engineer);

void append_printf(std::string& out, const char* format, ...) {
    char buf[2048];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    FUZZ_CHECK(n >= 0 && static_cast<size_t>(n) < sizeof buf);
    out.append(buf, static_cast<size_t>(n));
}

// A field's text: its bytes up to the first NUL, or all of them.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    const void* nul = std::memchr(field, '\0', N);
    return std::string(field, nul ? static_cast<const char*>(nul) - field : N);
}

std::string shown(int32_t index, const engineer& e) {
    std::string s;
    append_printf(s, text::show_heading, index + 1, e.id);
    append_printf(s, text::show_name, text_of(e.name).c_str());
    append_printf(s, text::show_native_place, text_of(e.native_place).c_str());
    append_printf(s, text::show_address, text_of(e.address).c_str());
    append_printf(s, text::show_phone, text_of(e.phone).c_str());
    append_printf(s, text::show_birth, e.birth_year, e.birth_month, e.birth_day);
    append_printf(s, text::show_basic_wage, static_cast<double>(e.basic_wage));
    append_printf(s, text::show_work_days, e.work_days);
    append_printf(s, text::show_work_years, e.work_years);
    return s;
}

std::string listing(const std::vector<engineer>& roster) {
    if (roster.empty()) return text::no_records;
    std::string s;
    for (size_t k = 0; k < roster.size(); ++k) {
        s += text::list_separator;
        s += shown(static_cast<int32_t>(k), roster[k]);
    }
    return s;
}

std::string report_of(const std::vector<engineer>& roster) {
    std::string s = text::report_title;
    for (const engineer& e : roster) {
        s += text::report_separator;
        append_printf(s, text::report_block, e.id, text_of(e.name).c_str(),
                      text_of(e.native_place).c_str(), e.work_days, e.salary);
        s += text::report_separator;
    }
    return s;
}

std::string image_of(const std::vector<engineer>& roster) {
    return std::string(reinterpret_cast<const char*>(roster.data()), roster.size() * record_size);
}

bool roster_is(const std::vector<engineer>& expected) {
    if (engineer_count != static_cast<int32_t>(expected.size())) return false;
    return expected.empty() ||
           std::memcmp(engineers, expected.data(), expected.size() * record_size) == 0;
}

// The slots past the records were never written: all zero since the reset.
bool free_slots_zero() {
    const auto* bytes = reinterpret_cast<const unsigned char*>(engineers + engineer_count);
    size_t n = sizeof engineers - static_cast<size_t>(engineer_count) * record_size;
    return std::all_of(bytes, bytes + n, [](unsigned char b) { return b == 0; });
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A name to search for: the first word of one record's name, at most 19
// bytes so that it is stored as typed.  It may or may not find a record.
std::string query_word(const std::vector<engineer>& roster, uint8_t pick) {
    if (roster.empty()) return "nobody";
    std::string w = text_of(roster[pick % roster.size()].name);
    size_t end = 0;
    while (end < w.size() && end < 19 && !is_space(w[end])) ++end;
    w.resize(end);
    return w.empty() ? "-" : w;
}

template <class Pred>
std::string found_or(const std::vector<engineer>& roster, Pred matches, const std::string& miss) {
    for (size_t k = 0; k < roster.size(); ++k) {
        if (matches(roster[k])) return shown(static_cast<int32_t>(k), roster[k]);
    }
    return miss;
}

void run_operation(void (*operation)(), const std::string& typed, const std::string& expected,
                   const std::string& expected_err = "") {
    buffer_console c;
    attach_buffer_console(c, typed, true);
    operation();
    if (input_ended())
        fuzz_fail("operation asked for more input than its dialogue", __FILE__, __LINE__);
    console_flush();
    if (c.out != expected) {
        std::fprintf(stderr, "\nprinted  %zu bytes: %s\nexpected %zu bytes: %s\n", c.out.size(),
                     c.out.c_str(), expected.size(), expected.c_str());
    }
    FUZZ_CHECK(c.out == expected);
    FUZZ_CHECK(c.err == expected_err);
    FUZZ_CHECK(c.empty_writes == 0);
}

void check_saved(const std::vector<engineer>& roster) {
    std::string file;
    FUZZ_CHECK(read_whole_file("engineer.txt", file));
    FUZZ_CHECK(file == image_of(roster));
    FUZZ_CHECK(saved_flag == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_private_directory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int free_fd = lowest_free_fd();
    write_whole_file("engineer.txt", data, size);
    remove_file("report.txt");
    roster_reset();

    size_t n = std::min<size_t>(MAX_ENGINEERS, size / record_size);
    std::vector<engineer> roster(n);
    if (n > 0) std::memcpy(roster.data(), data, n * record_size);

    // A file the load does not take whole is said so on standard error,
    // and the first save keeps all of it in a backup before it writes.
    const size_t records = size / record_size;
    const bool whole = size % record_size == 0 && records <= MAX_ENGINEERS;
    std::string left_out, backed_up;
    if (!whole) {
        append_printf(left_out, text::load_left_out, static_cast<int>(records - n),
                      static_cast<int>(size % record_size));
        append_printf(backed_up, text::save_backed_up, static_cast<int>(records), "engineer.txt~");
    }
    run_operation(load_engineers, "", "", left_out);
    FUZZ_CHECK(roster_is(roster));
    FUZZ_CHECK(saved_flag == 0);

    run_operation(save_engineers, "", text::saved, backed_up);
    check_saved(roster);
    if (!whole) {
        std::string backup;
        FUZZ_CHECK(read_whole_file("engineer.txt~", backup));
        FUZZ_CHECK(backup == std::string(reinterpret_cast<const char*>(data), size));
        remove_file("engineer.txt~");
    }

    run_operation(list_engineers, "", listing(roster));

    int32_t id = n > 0 ? roster[data[size - 1] % n].id : static_cast<int32_t>(size);
    auto same_id = [id](const engineer& e) { return e.id == id; };
    run_operation(query_engineer, "1 " + std::to_string(id) + "\n",
                  std::string(text::query_method) + text::query_id_prompt +
                      found_or(roster, same_id, text::query_not_found));

    std::string word = query_word(roster, size > 0 ? data[0] : 0);
    auto same_name = [&word](const engineer& e) { return text_of(e.name) == word; };
    run_operation(query_engineer, "2 " + word + "\n",
                  std::string(text::query_method) + text::query_name_prompt +
                      found_or(roster, same_name, ""));
    FUZZ_CHECK(roster_is(roster));

    // Names compare as unsigned bytes, a prefix first; equal names keep
    // their order.
    std::stable_sort(roster.begin(), roster.end(), [](const engineer& a, const engineer& b) {
        return text_of(a.name) < text_of(b.name);
    });
    run_operation(sort_engineers, "2\n", text::sort_method);
    FUZZ_CHECK(roster_is(roster));

    run_operation(write_report, "", text::report_done);
    std::string report;
    FUZZ_CHECK(read_whole_file("report.txt", report));
    FUZZ_CHECK(report == report_of(roster));

    run_operation(save_engineers, "", text::saved);
    check_saved(roster);
    FUZZ_CHECK(free_slots_zero());
    check_directory_clean(free_fd);
    return 0;
}
