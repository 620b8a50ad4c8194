#pragma once

#include <cstddef>

// The columns a terminal draws a Unicode character with, from the Unicode
// Character Database (width_table.cpp, written by tools/width_table.py):
// 2 for East Asian wide and fullwidth characters and for emoji shown as
// emoji, 0 for combining marks and zero-width joiners, 1 for the rest.
int unicode_columns(char32_t code_point);

// The Unicode version the table was made from, as "15.0.0".
const char* unicode_table_version();
