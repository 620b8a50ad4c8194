#pragma once

// The data file "engineer.txt" and the report "report.txt", both in the
// working directory.
void save_engineers();  // 6
void load_engineers();  // 11
void write_report();    // 10
