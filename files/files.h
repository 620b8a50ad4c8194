#pragma once

// The data file "engineer.txt" and the report "report.txt", both in the
// working directory.
void save_engineers();  // 6
void load_engineers();  // 11
void write_report();    // 10

// Writes unsaved records to "engineer.txt.save" (or the first free
// "engineer.txt.save.N") and says so on standard error; does nothing when
// all is saved.  Said as the program's last words when a signal or a
// console event ends it.
void save_emergency_copy();

// At a terminal, one line for each backup or emergency copy of the data
// file that waits in the folder, naming it; nothing elsewhere.  Said at
// the start and after a load.
void tell_waiting_copies();
