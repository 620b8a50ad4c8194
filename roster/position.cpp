#include "app/console.h"
#include "app/texts.h"
#include "roster/engineer.h"
#include "roster/operations.h"

namespace {

// At a terminal a line that held no position in range says which are.
void hint_positions() {
    char hint[64];
    size_t n = format_values(hint, sizeof hint - 1, text::position_hint, engineer_count);
    hint[n] = '\0';
    hint_for_line(hint);
}

}  // namespace

int32_t read_position(const char* prompt) {
    int32_t number = -1;
    say(prompt, engineer_count);
    // A position out of range is read again; a pipe gets no word about it.
    for (;;) {
        if (!read_int(number)) return 0;
        if (number >= 1 && number <= engineer_count) return number;
        hint_positions();
    }
}
