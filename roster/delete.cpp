#include <cstring>

#include "app/console.h"
#include "app/texts.h"
#include "roster/engineer.h"
#include "roster/operations.h"

void delete_engineer() {
    if (engineer_count == 0) {
        say(text::delete_empty);
        return;
    }
    int32_t number = read_position(text::delete_prompt);
    if (number == 0) return;
    // Later records move down whole; the freed last slot is left as it is.
    for (int32_t p = number + 1; p <= engineer_count; ++p) {
        std::memcpy(&engineers[p - 2], &engineers[p - 1], sizeof(engineer));
    }
    engineer_count -= 1;
    say(text::deleted, number);
    saved_flag = 0;
}

void clear_engineers() {
    if (engineer_count == 0) {
        say(text::clear_empty);
        return;
    }
    for (int32_t p = 1; p <= engineer_count; ++p) {
        engineer& e = engineers[p - 1];
        // The numbers go to zero; the four texts stay in the slot.
        e.id = 0;
        e.basic_wage = 0.0f;
        e.work_days = 0;
        e.work_years = 0;
        e.reserved_amount = 0.0f;
        e.salary = 0.0;
        e.birth_year = 0;
        e.birth_month = 0;
        e.birth_day = 0;
        say(text::deleted, p);
    }
    say(text::cleared_all);
    engineer_count = 0;
    saved_flag = 0;
}
