// Plays arbitrary bytes as a whole session of typed input, with an arbitrary
// "engineer.txt" in the working directory, and checks what must hold however
// the session went.
//
// Input layout: a 16-bit little-endian word, then the data file's bytes,
// then the typed input.  The word's low 11 bits are the data file's length
// (cut to what the input has); bit 15 set means there is no data file at
// all.  An input shorter than the word is all typed input, with no file.

#include <unistd.h>

#include <cstring>
#include <string>

#include "app/console.h"
#include "app/menu.h"
#include "app/texts.h"
#include "fuzz/fuzz_support.h"
#include "platform/text/saving.h"
#include "roster/engineer.h"

namespace {

constexpr size_t record_size = sizeof(engineer);

struct session {
    bool has_file = false;
    const uint8_t* file = nullptr;
    size_t file_len = 0;
    const uint8_t* typed = nullptr;
    size_t typed_len = 0;
};

session split(const uint8_t* data, size_t size) {
    session s;
    if (size < 2) {
        s.typed = data;
        s.typed_len = size;
        return s;
    }
    unsigned word = data[0] | (data[1] << 8);
    size_t rest = size - 2;
    s.has_file = (word & 0x8000) == 0;
    s.file_len = s.has_file ? word & 0x7FF : 0;
    if (s.file_len > rest) s.file_len = rest;
    s.file = data + 2;
    s.typed = data + 2 + s.file_len;
    s.typed_len = rest - s.file_len;
    return s;
}

// What a save leaves: whole records, no more than the roster holds.
bool is_saved_image(const std::string& bytes) {
    return bytes.size() % record_size == 0 && bytes.size() <= record_size * MAX_ENGINEERS;
}

// "engineer.txt" is either untouched or the image of a save.
void check_data_file(const session& s) {
    std::string now;
    bool exists = read_whole_file("engineer.txt", now);
    if (saved_flag == 1) FUZZ_CHECK(exists && is_saved_image(now));
    if (!exists) {
        FUZZ_CHECK(!s.has_file);
        return;
    }
    bool untouched =
        s.has_file && now.size() == s.file_len && std::memcmp(now.data(), s.file, s.file_len) == 0;
    FUZZ_CHECK(untouched || is_saved_image(now));
}

void check_report_file() {
    std::string report;
    if (!read_whole_file("report.txt", report)) return;
    FUZZ_CHECK(report.compare(0, std::strlen(text::report_title), text::report_title) == 0);
}

// Standard error without the lines that give a failed file's reason
// ("engineer.txt：..." or "report.txt：..."): a load of a missing file or
// a report into a full folder may tell one in any run.
// A line the data file's notices begin with: the bytes of its text before
// the first number.
bool begins_as(const std::string& line, const char* text) {
    const char* number = std::strchr(text, '%');
    size_t n = number ? static_cast<size_t>(number - text) : std::strlen(text);
    return line.compare(0, n, text, n) == 0;
}

// What a load left out and the backup a save kept first are told on
// standard error as the reasons are.
bool data_file_notice(const std::string& line) {
    return begins_as(line, text::load_left_out) || begins_as(line, text::save_backed_up) ||
           begins_as(line, text::save_backup_there);
}

std::string without_reasons(const std::string& err) {
    // The separator between the name and the reason, as the text has it.
    const std::string sep(text::file_failure + 2, std::strlen(text::file_failure) - 5);
    std::string rest;
    for (size_t at = 0; at < err.size();) {
        size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        std::string line = err.substr(at, end - at);
        bool reason =
            line.rfind("engineer.txt" + sep, 0) == 0 || line.rfind("report.txt" + sep, 0) == 0;
        if (!reason && !data_file_notice(line)) rest += line;
        at = end;
    }
    return rest;
}

void check_console(const buffer_console& c, int status, size_t typed_len) {
    FUZZ_CHECK(c.color_sets == 1);
    FUZZ_CHECK(c.empty_writes == 0);  // the console hands over nothing empty
    // Every byte printed comes from a text or from a field up to its NUL.
    FUZZ_CHECK(!c.out_had_nul);
    // The menu and one listing of ten full records take well under 16 KiB,
    // and each needs at least one typed byte: more means output that does
    // not wait for input.
    FUZZ_CHECK(c.out_bytes <= 16384 * (typed_len + 1));
    if (status == 1) {
        FUZZ_CHECK(without_reasons(c.err) == text::input_ended_unsaved);
        FUZZ_CHECK(engineer_count > 0 && saved_flag == 0);
    } else {
        // Both orderly ends need an empty or a saved roster.
        FUZZ_CHECK(without_reasons(c.err).empty());
        FUZZ_CHECK(engineer_count == 0 || saved_flag == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_private_directory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int free_fd = lowest_free_fd();
    session s = split(data, size);
    if (s.has_file) {
        write_whole_file("engineer.txt", s.file, s.file_len);
    } else {
        remove_file("engineer.txt");
    }
    remove_file("report.txt");
    roster_reset();

    buffer_console c;
    attach_buffer_console(c, s.typed, s.typed_len, false);
    int status = run_menu();

    FUZZ_CHECK(status == 0 || status == 1);
    FUZZ_CHECK(engineer_count >= 0 && engineer_count <= MAX_ENGINEERS);
    FUZZ_CHECK(saved_flag == 0 || saved_flag == 1);
    check_console(c, status, s.typed_len);
    check_data_file(s);
    check_report_file();
    // A save over records the session never read keeps them in a backup
    // first: the file the session began with, whole, and once; the next
    // session starts without it.
    std::string backup;
    if (read_whole_file("engineer.txt~", backup)) {
        FUZZ_CHECK(s.has_file &&
                   backup == std::string(reinterpret_cast<const char*>(s.file), s.file_len));
    }
    FUZZ_CHECK(::access("engineer.txt~1", F_OK) != 0);
    for (int k = 0; k < backup_names; ++k) {
        char name[64];
        backup_name("engineer.txt", k, name, sizeof name);
        remove_file(name);
    }
    check_directory_clean(free_fd);
    return 0;
}
