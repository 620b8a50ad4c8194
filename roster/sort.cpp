#include <cstring>

#include "app/console.h"
#include "app/texts.h"
#include "roster/engineer.h"
#include "roster/operations.h"
#include "roster/text_field.h"

namespace {

// Whether the record in slot j must come before the one in slot j - 1.
// Strict comparisons keep records with equal keys in their order.
bool comes_first(int32_t select, const engineer& later, const engineer& earlier) {
    switch (select) {
        case 1:
            return later.id < earlier.id;
        case 2:
            return compare_texts(later.name, field_length(later.name), earlier.name,
                                 field_length(earlier.name)) < 0;
        default:
            return later.work_years > earlier.work_years;
    }
}

}  // namespace

void swap_engineers(int32_t first, int32_t second) {
    engineer temp;
    std::memcpy(&temp, &engineers[first], sizeof temp);
    std::memcpy(&engineers[first], &engineers[second], sizeof temp);
    std::memcpy(&engineers[second], &temp, sizeof temp);
}

void sort_engineers() {
    bool exchanged = true;
    int32_t select = 0;
    say(text::sort_method);
    if (!read_int(select)) return;
    while (select < 1 || select > 3) {
        say(text::sort_method_again);
        if (!read_int(select)) return;
    }
    // Each pass carries the first record of what is left down to the slot
    // numbered by the pass; a pass without an exchange ends the sort.
    int32_t n = engineer_count;
    for (int32_t pass = 0; pass < n - 1 && exchanged; ++pass) {
        exchanged = false;
        for (int32_t j = n - 1; j > pass; --j) {
            if (comes_first(select, engineers[j], engineers[j - 1])) {
                swap_engineers(j, j - 1);
                exchanged = true;
            }
        }
    }
}
