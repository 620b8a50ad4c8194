#include <cstring>

#include "../app/console.h"
#include "../app/texts.h"
#include "../platform/platform.h"
#include "../roster/engineer.h"
#include "data_image.h"
#include "file_failure.h"
#include "files.h"

namespace {

const char data_file[] = "engineer.txt";

// A load reads here first, so that a short piece at the end of the file
// reaches no slot.
char file_image[sizeof(engineer) * MAX_ENGINEERS];

}  // namespace

// A slot's bytes are its record's image in the file.
data_image roster_image() {
    return {reinterpret_cast<const char*>(engineers),
            sizeof(engineer) * static_cast<size_t>(engineer_count)};
}

// The records go to a new file that replaces "engineer.txt" only once it is
// whole and on the disk: a failed save leaves the last good copy in place.
void save_engineers() {
    data_image image = roster_image();
    replace_result result = replace_file(data_file, image.bytes, image.size, false);
    int error = file_error();
    switch (result) {
        case replace_result::cannot_open:
            say(text::save_cannot_open);
            say_file_failure(data_file, error);
            return;
        case replace_result::cannot_write:
            say(text::cannot_write);
            say_file_failure(data_file, error);
            return;
        case replace_result::done:
        case replace_result::link_cut:
            say(text::saved);
            saved_flag = 1;
            if (result == replace_result::link_cut) say_hard_links_cut(data_file);
            return;
    }
}

void load_engineers() {
    long got = read_file(data_file, file_image, sizeof file_image);
    if (got < 0) {
        int error = file_error();
        say(text::cannot_open);
        say_file_failure(data_file, error);
        tell_waiting_copies();
        return;
    }
    // Whole records only; a short piece at the end goes into no slot.
    engineer_count = static_cast<int32_t>(static_cast<size_t>(got) / sizeof(engineer));
    std::memcpy(engineers, file_image, sizeof(engineer) * static_cast<size_t>(engineer_count));
    tell_waiting_copies();
}
