#include "app/console.h"
#include "app/texts.h"
#include "roster/engineer.h"
#include "roster/operations.h"

namespace {

bool is_birth_date(int32_t year, int32_t month, int32_t day) {
    return year >= 1901 && year <= 2006 && is_valid_date(year, month, day);
}

// A person at a terminal types the date on one line, as people write
// dates; a line that is no valid date is refused whole, with the form it
// needs, and the whole date is asked again.
bool read_typed_birth_date(engineer& e) {
    for (;;) {
        int32_t year = 0, month = 0, day = 0;
        bool taken = false;
        if (!read_date_line(year, month, day, is_birth_date, taken)) return false;
        if (taken) {
            e.birth_year = year;
            e.birth_month = month;
            e.birth_day = day;
            say(text::line_break);
            return true;
        }
        hint_for_line(text::date_hint);
    }
}

bool read_birth_date(engineer& e) {
    say(text::birth_prompt);
    if (person_at_terminal()) return read_typed_birth_date(e);
    if (!read_three_ints(e.birth_year, e.birth_month, e.birth_day)) return false;
    // A rejected year discards the month and day typed with it; a rejected
    // month keeps the day, which is then judged against the new month.
    while (e.birth_year < 1901 || e.birth_year > 2006) {
        e.birth_month = 0;
        e.birth_day = 0;
        say(text::bad_year);
        if (!read_int(e.birth_year)) return false;
    }
    while (e.birth_month < 1 || e.birth_month > 12) {
        say(text::bad_month);
        if (!read_int(e.birth_month)) return false;
    }
    while (!is_valid_date(e.birth_year, e.birth_month, e.birth_day)) {
        say(text::bad_day);
        if (!read_int(e.birth_day)) return false;
    }
    say(text::line_break);
    return true;
}

template <size_t N>
bool ask_word(const char* prompt, char (&field)[N]) {
    say(prompt);
    if (!read_word(field, N)) return false;
    say(text::line_break);
    return true;
}

bool ask_int(const char* prompt, int32_t& value) {
    say(prompt);
    if (!read_int(value)) return false;
    say(text::line_break);
    return true;
}

bool ask_real(const char* prompt, float& value) {
    say(prompt);
    if (!read_real(value)) return false;
    say(text::line_break);
    return true;
}

// The fields that adding and modifying both ask, straight into the slot.
// False when the input ended before the last answer.
bool field_dialogue(engineer& e) {
    return ask_word(text::name_prompt, e.name) &&
           ask_word(text::native_place_prompt, e.native_place) &&
           ask_word(text::address_prompt, e.address) && ask_word(text::phone_prompt, e.phone) &&
           read_birth_date(e) && ask_real(text::basic_wage_prompt, e.basic_wage) &&
           ask_int(text::work_days_prompt, e.work_days) &&
           ask_int(text::work_years_prompt, e.work_years);
}

bool is_leap_year(int32_t year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

}  // namespace

int32_t is_valid_date(int32_t year, int32_t month, int32_t day) {
    if (day < 1) return 0;
    switch (month) {
        case 2:
            return day <= (is_leap_year(year) ? 29 : 28);
        case 1:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 12:
            return day <= 31;
        case 4:
        case 6:
        case 9:
        case 11:
            return day <= 30;
        default:
            return 0;
    }
}

void input_engineer() {
    if (engineer_count >= MAX_ENGINEERS) {
        say(text::roster_full);
        return;
    }
    engineer& e = engineers[engineer_count];
    say(text::input_heading, engineer_count + 1);
    if (!read_int(e.id)) return;
    if (e.id >= 1 && e.id <= 1999) {
        say(text::line_break);
    } else {
        do {
            say(text::bad_id);
            if (!read_int(e.id)) return;
        } while (e.id < 1 || e.id > 1999);
    }
    if (!field_dialogue(e)) return;
    engineer_count += 1;
    saved_flag = 0;
}

void modify_engineer() {
    if (engineer_count == 0) {
        say(text::no_records);
        return;
    }
    int32_t number = read_position(text::modify_prompt);
    if (number == 0) return;
    // The answers go to a copy that takes the record's place once complete:
    // whatever ends the program between two answers finds the record whole.
    engineer e = engineers[number - 1];
    say(text::modify_heading, e.id);
    if (!field_dialogue(e)) return;
    engineers[number - 1] = e;
    saved_flag = 0;
}
