#include <cstring>

#include "../app/console.h"
#include "../app/texts.h"
#include "../platform/platform.h"
#include "../roster/engineer.h"
#include "files.h"

namespace {

const char data_file[] = "engineer.txt";

// The file's first ten records at most; the rest is never read.
char file_image[sizeof(engineer) * MAX_ENGINEERS];

}  // namespace

// The records go to a new file that replaces "engineer.txt" only once it is
// whole and on the disk: a failed save leaves the last good copy in place.
void save_engineers() {
    size_t n = sizeof(engineer) * static_cast<size_t>(engineer_count);
    std::memcpy(file_image, engineers, n);
    switch (replace_file(data_file, file_image, n, false)) {
        case replace_result::cannot_create:
            say(text::save_cannot_open);
            return;
        case replace_result::cannot_write:
            say(text::cannot_write);
            return;
        case replace_result::done:
            say(text::saved);
            saved_flag = 1;
            return;
    }
}

void load_engineers() {
    long got = read_file(data_file, file_image, sizeof file_image);
    if (got < 0) {
        say(text::cannot_open);
        return;
    }
    // Whole records only; a short piece at the end goes into no slot.
    engineer_count = static_cast<int32_t>(static_cast<size_t>(got) / sizeof(engineer));
    std::memcpy(engineers, file_image, sizeof(engineer) * static_cast<size_t>(engineer_count));
}
