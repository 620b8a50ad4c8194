#include <cstdio>

#include "../app/console.h"
#include "../app/texts.h"
#include "../platform/platform.h"
#include "../roster/engineer.h"
#include "data_image.h"
#include "files.h"

namespace {

// "engineer.txt.save", then "engineer.txt.save.1" up to this number.
constexpr int last_copy_number = 99;

void copy_name(int number, char (&name)[32]) {
    if (number == 0) {
        std::snprintf(name, sizeof name, "engineer.txt.save");
    } else {
        std::snprintf(name, sizeof name, "engineer.txt.save.%d", number);
    }
}

void say_saved_as(const char (&name)[32]) {
    char line[256];
    size_t n = format_values(line, sizeof line - 1, text::emergency_saved, name);
    line[n] = '\0';
    say_error(line);
}

}  // namespace

// Beside the data file, never over it nor over an earlier copy: the first
// free name of the row gets the copy.  A failure other than a taken name
// would be the same for every name, so it ends the search.
void save_emergency_copy() {
    if (engineer_count <= 0 || saved_flag != 0) return;
    data_image image = roster_image();
    char name[32];
    for (int number = 0; number <= last_copy_number; ++number) {
        copy_name(number, name);
        new_file_result made = write_new_file(name, image.bytes, image.size);
        if (made == new_file_result::done) {
            say_saved_as(name);
            return;
        }
        if (made == new_file_result::failed) break;
    }
    say_error(text::emergency_failed);
}
