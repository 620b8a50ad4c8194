#include <cstdio>

#include "app/console.h"
#include "app/texts.h"
#include "platform/platform.h"
#include "roster/engineer.h"
#include "files/data_image.h"
#include "files/file_failure.h"
#include "files/files.h"

namespace {

struct copy_state {
    bool asked = false;
};

copy_state copy;

// "engineer.txt.save", then "engineer.txt.save.1" up to this number.
constexpr int last_copy_number = 99;

void copy_name(int number, char* name, size_t cap) {
    if (number == 0) {
        std::snprintf(name, cap, "engineer.txt.save");
    } else {
        std::snprintf(name, cap, "engineer.txt.save.%d", number);
    }
}

// The name a copy took, at most a temporary one beside the row's first.
using copy_name_text = char[96];

void say_saved_as(const copy_name_text& name) {
    const text_arg args[] = {text_value(name)};
    say_error_text(text::emergency_saved, args, 1);
}

}  // namespace

// Beside the data file, never over it nor over an earlier copy: the first
// free name of the row gets the copy, once it is whole; a whole copy that
// none could be given keeps its temporary name, and is told by it.  One
// run makes one copy: the end of typed input and an output that failed may
// both ask.
void save_emergency_copy() {
    if (engineer_count <= 0 || saved_flag != 0 || copy.asked) return;
    copy.asked = true;
    data_image image = roster_image();
    if (data_file_holds(image)) return;
    copy_name_text name;
    new_file_result made =
        write_new_file(copy_name, last_copy_number + 1, image.bytes, image.size, name, sizeof name);
    if (made == new_file_result::done || made == new_file_result::kept) {
        say_saved_as(name);
        return;
    }
    int error = file_error();
    copy_name(0, name, sizeof name);
    say_error(text::emergency_failed);
    say_file_failure(name, error);
}
