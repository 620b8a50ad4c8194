#include "../app/console.h"
#include "../app/texts.h"
#include "../platform/platform.h"
#include "files.h"

namespace {

// The files a save or an ending leaves with records in them: a save in
// place cut off leaves "engineer.txt~" (or "~1", "~2"... beside an earlier
// one), an ending with unsaved records "engineer.txt.save" (".save.1"...),
// and either one that could not be named keeps its temporary name
// ("engineer.txt~-Ab3xYz", "engineer.txt.save-Ab3xYz").
const char* const kept_prefixes[] = {"engineer.txt~", "engineer.txt.save"};

constexpr size_t most_told = 20;

struct found_names {
    file_name names[most_told];
};

found_names found;

}  // namespace

// Only a person at a terminal is told: what a pipe or a file receives stays
// as it always was.
void tell_waiting_copies() {
    if (!person_at_terminal()) return;
    for (const char* prefix : kept_prefixes) {
        size_t n = names_beginning(prefix, found.names, most_told);
        for (size_t k = 0; k < n; ++k) say(text::copy_waiting, found.names[k]);
    }
}
