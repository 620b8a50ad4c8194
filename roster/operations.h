#pragma once

#include <cstdint>

// The roster operations of the menu.  Each runs its own dialogue on the
// console and works on the roster in place.
void input_engineer();   // 1
void delete_engineer();  // 2
void query_engineer();   // 3
void modify_engineer();  // 4
void compute_salary();   // 5
void sort_engineers();   // 7
void list_engineers();   // 8
void clear_engineers();  // 9

// 1 when the date exists in the Gregorian calendar, else 0.  The year is
// not range-checked here.
int32_t is_valid_date(int32_t year, int32_t month, int32_t day);

void show_engineer(int32_t index);
void swap_engineers(int32_t first, int32_t second);

// Prints `prompt` with the number of records, then reads record positions
// until one names a record (1 to engineer_count), and returns it; 0 when
// the input ended first.
int32_t read_position(const char* prompt);

// Zeroes the two figures last typed for a salary.
void reset_salary_figures();
