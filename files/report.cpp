/*
 * Composes the roster's report in one static buffer and hands it to replace_file as report.txt,
 * then tells the person how that went. compose_report starts at the buffer's beginning on each
 * call and writes the title, then each record's block between two separators, in roster order; the
 * length it returns is what replace_file writes.
 */
#include <cstring>

#include "app/format.h"
#include "app/texts.h"
#include "app/console.h"
#include "platform/platform.h"
#include "roster/engineer.h"
#include "files/file_failure.h"
#include "files/files.h"

namespace {

// A record's lines take well under 1 KiB even with the longest real.
char report[512 + 1024 * MAX_ENGINEERS];

template <class... A>
void put(size_t& len, const char* format, const A&... a) {
    // Appends at len and advances len by what format_values returns, offering only the space left.
    len += format_values(report + len, sizeof report - len, format, a...);
}

size_t compose_report() {
    size_t len = 0;
    put(len, text::report_title);
    for (int32_t k = 0; k < engineer_count; ++k) {
        const engineer& e = engineers[k];
        put(len, text::report_separator);
        put(len, text::report_block, e.id, e.name, e.native_place, e.work_days, e.salary);
        put(len, text::report_separator);
    }
    return len;
}

}  // namespace

// Written beside "report.txt" and put in its place whole, like the data file.
void write_report() {
    const char name[] = "report.txt";
    replace_result result = replace_file(name, report, compose_report(), true);
    // Taken right after replace_file, as say_file_failure needs the error number of the failure
    // itself.
    int error = file_error();
    switch (result) {
        case replace_result::cannot_open:
            say(text::cannot_open);
            say_file_failure(name, error);
            return;
        case replace_result::cannot_write:
            say(text::cannot_write);
            say_file_failure(name, error);
            return;
        case replace_result::done:
        case replace_result::link_cut:
            say(text::report_done);
            if (result == replace_result::link_cut) say_hard_links_cut(name);
            return;
    }
}
