/*
 * Defines the roster's slots, count and saved flag, and puts them back to zero along with the
 * salary figures.
 */
#include <cstring>

#include "roster/engineer.h"
#include "roster/operations.h"

engineer engineers[MAX_ENGINEERS];
int32_t engineer_count;
int32_t saved_flag;

void roster_reset() {
    std::memset(engineers, 0, sizeof engineers);
    engineer_count = 0;
    saved_flag = 0;
    reset_salary_figures();
}
