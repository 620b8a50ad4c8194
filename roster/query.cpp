/*
 * Shows records on the console: one slot by its zero-based index, every record in order, or the
 * first record whose id or name matches what the user types. query_engineer asks for the method
 * until the answer is 1 or 2, then runs one search. Both searches scan slots 0 to engineer_count -
 * 1 and stop at the first match, so with duplicate ids or names only the earliest record shows.
 * When input ends, each step returns without printing more.
 */
#include "app/console.h"
#include "app/texts.h"
#include "roster/engineer.h"
#include "roster/operations.h"
#include "roster/text_field.h"

// The heading shows index + 1 as the record's position; the reserved amount and the salary are not
// shown.
void show_engineer(int32_t index) {
    const engineer& e = engineers[index];
    say(text::show_heading, index + 1, e.id);
    say(text::show_name, e.name);
    say(text::show_native_place, e.native_place);
    say(text::show_address, e.address);
    say(text::show_phone, e.phone);
    say(text::show_birth, e.birth_year, e.birth_month, e.birth_day);
    say(text::show_basic_wage, static_cast<double>(e.basic_wage));
    say(text::show_work_days, e.work_days);
    say(text::show_work_years, e.work_years);
}

void list_engineers() {
    if (engineer_count == 0) {
        say(text::no_records);
        return;
    }
    for (int32_t k = 0; k < engineer_count; ++k) {
        say(text::list_separator);
        show_engineer(k);
    }
}

namespace {

void query_by_id() {
    int32_t x = 0;
    say(text::query_id_prompt);
    if (!read_int(x)) return;
    for (int32_t k = 0; k < engineer_count; ++k) {
        if (engineers[k].id == x) {
            show_engineer(k);
            return;
        }
    }
    say(text::query_not_found);
}

// A miss by name prints nothing at all.
void query_by_name() {
    char query_name[20];
    say(text::query_name_prompt);
    if (!read_word(query_name, sizeof query_name)) return;
    for (int32_t k = 0; k < engineer_count; ++k) {
        const char* name = engineers[k].name;
        // Both names are measured with field_length before comparing, and a result of 0 counts as
        // a match.
        if (compare_texts(name, field_length(engineers[k].name), query_name,
                          field_length(query_name)) == 0) {
            show_engineer(k);
            return;
        }
    }
}

}  // namespace

void query_engineer() {
    int32_t select = 0;
    say(text::query_method);
    if (!read_int(select)) return;
    // Any other number, such as 3, prints the second prompt and is read again.
    while (select != 1 && select != 2) {
        say(text::query_method_again);
        if (!read_int(select)) return;
    }
    if (select == 1) {
        query_by_id();
    } else {
        query_by_name();
    }
}
