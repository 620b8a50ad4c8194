#include "app/menu.h"

#include "files/files.h"
#include "roster/engineer.h"
#include "roster/operations.h"
#include "app/console.h"
#include "app/texts.h"

namespace {

int32_t menu_choice;

const char* const menu_lines[] = {
    text::menu_line_01, text::menu_line_02, text::menu_line_03, text::menu_line_04,
    text::menu_line_05, text::menu_line_06, text::menu_line_07, text::menu_line_08,
    text::menu_line_09, text::menu_line_10, text::menu_line_11, text::menu_line_12,
    text::menu_line_13, text::menu_line_14, text::menu_line_15, text::menu_line_16,
    text::menu_line_17, text::menu_line_18, text::menu_line_19, text::menu_line_20,
    text::menu_line_21, text::menu_line_22,
};

void (*const operations[])() = {
    nullptr,         input_engineer,  delete_engineer, query_engineer,
    modify_engineer, compute_salary,  save_engineers,  sort_engineers,
    list_engineers,  clear_engineers, write_report,    load_engineers,
};

// Returns true when the program may end, after saying so.
bool exit_allowed() {
    if (engineer_count == 0) {
        say(text::end_empty);
        return true;
    }
    if (saved_flag != 0) {
        say(text::end_saved);
        return true;
    }
    say(text::exit_unsaved);
    return false;
}

// The rows the menu takes with its prompt, on which the cursor stays.
long menu_rows() {
    long rows = 1;
    for (const char* line : menu_lines) rows += rows_of(line);
    return rows;
}

// True when the user ended the program, false when the input ended first.
bool dialogue() {
    set_console_colors();
    for (bool first = true;; first = false) {
        if (!make_room(menu_rows(), text::pause_prompt)) return false;
        for (const char* line : menu_lines) say(line);
        // Under the first menu, after the colours' clear, where the person
        // sees them with the question.
        if (first) {
            tell_data_file_waiting();
            tell_waiting_copies();
        }
        say(text::choice_prompt);
        if (!read_int(menu_choice)) return false;
        if (menu_choice >= 1 && menu_choice <= 11) {
            clear_screen();
            say(text::choice_echo, menu_choice);
            say(text::line_break);
            mark_seen();  // an operation that prints nothing more needs no pause
            operations[menu_choice]();
            if (input_ended()) return false;
        } else if (menu_choice == 0) {
            if (exit_allowed()) return true;
        } else {
            clear_screen();
            say(text::choice_out_of_range, menu_choice);
            say(text::line_break);
        }
    }
}

}  // namespace

int run_menu() {
    int status = 0;
    // Ended by the input, nothing more goes to standard output; only a
    // warning about records that would be lost.
    if (!dialogue() && engineer_count > 0 && saved_flag == 0) {
        say_error(text::input_ended_unsaved);
        status = 1;
    }
    console_flush();
    return status;
}
