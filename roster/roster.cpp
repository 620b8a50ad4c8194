#include <cstring>

#include "../app/console.h"
#include "engineer.h"

engineer engineers[MAX_ENGINEERS];
int32_t engineer_count;
int32_t saved_flag;

#include "operations.h"

void roster_reset() {
    std::memset(engineers, 0, sizeof engineers);
    engineer_count = 0;
    saved_flag = 0;
    reset_salary_figures();
}

int32_t read_position(const char* prompt) {
    int32_t number = -1;
    say(prompt, engineer_count);
    // A position out of range is read again without a word.
    while (number < 1 || number > engineer_count) {
        if (!read_int(number)) return 0;
    }
    return number;
}
