#include <cstdint>
#include <ctime>

#include "app/console.h"
#include "app/texts.h"
#include "platform/platform.h"
#include "roster/engineer.h"
#include "files/files.h"

namespace {

// The files a save or an ending leaves with records in them: a save in
// place cut off, or a save that kept what it had not read, leaves
// "engineer.txt~" (or "~1", "~2"... beside an earlier one), an ending with
// unsaved records "engineer.txt.save" (".save.1"...), and either one that
// could not be named keeps its temporary name ("engineer.txt~-Ab3xYz",
// "engineer.txt.save-Ab3xYz").
const char* const kept_prefixes[] = {"engineer.txt~", "engineer.txt.save"};
constexpr size_t prefix_count = sizeof kept_prefixes / sizeof kept_prefixes[0];

// A few lines, so that the menu still fits the window below them.
constexpr size_t most_told = 4;

struct found_copies {
    own_file files[most_told * prefix_count];
};

found_copies found;

int32_t clamped(unsigned long long n) {
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// The newest of both rows first.
void sort_newest_first(own_file* files, size_t n) {
    for (size_t k = 1; k < n; ++k) {
        own_file f = files[k];
        size_t at = k;
        for (; at > 0 && files[at - 1].modified < f.modified; --at) files[at] = files[at - 1];
        files[at] = f;
    }
}

// What the file holds, in records: an empty one and a piece that is no
// whole record are said as such.
void contents_of(const own_file& f, char (&out)[64]) {
    int32_t records = clamped(f.size / sizeof(engineer));
    int32_t piece = static_cast<int32_t>(f.size % sizeof(engineer));
    size_t n = f.size == 0  ? format_values(out, sizeof out - 1, text::copy_empty)
               : piece == 0 ? format_values(out, sizeof out - 1, text::copy_records, records)
                            : format_values(out, sizeof out - 1, text::copy_records_and_piece,
                                            records, piece);
    out[n] = '\0';
}

void time_of(const own_file& f, char (&out)[32]) {
    std::time_t t = static_cast<std::time_t>(f.modified);
    const std::tm* local = std::localtime(&t);
    if (!local || std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", local) == 0) out[0] = '\0';
}

}  // namespace

// Only a person at a terminal is told: what a pipe or a file receives stays
// as it always was.
void tell_waiting_copies() {
    if (!person_at_terminal()) return;
    size_t kept = 0, total = 0;
    for (const char* prefix : kept_prefixes) {
        size_t all = 0;
        kept += own_files_beginning(prefix, found.files + kept, most_told, all);
        total += all;
    }
    sort_newest_first(found.files, kept);
    size_t told = kept < most_told ? kept : most_told;
    for (size_t k = 0; k < told; ++k) {
        char contents[64], time[32];
        contents_of(found.files[k], contents);
        time_of(found.files[k], time);
        say(text::copy_waiting, found.files[k].name, contents, time);
    }
    if (total > told) say(text::copies_more, clamped(total - told));
}
