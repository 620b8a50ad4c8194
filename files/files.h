#pragma once

// The data file "engineer.txt" and the report "report.txt", both in the
// working directory.
void save_engineers();  // 6
void load_engineers();  // 11
void write_report();    // 10

// Writes unsaved records to "engineer.txt.save" (or the first free
// "engineer.txt.save.N") and says so on standard error; does nothing when
// all is saved, or when "engineer.txt" holds those very bytes.  Said as the program's last words
// when a signal or a console event ends it.
void save_emergency_copy();

// At a terminal, the backups and emergency copies of the data file that
// wait in the folder, the user's own files only, the newest first: each
// named with its records and its time, a few of them and then how many
// more; nothing elsewhere.  Said at the start and after a load.
void tell_waiting_copies();

// At a terminal with nothing loaded yet: how many records the data file
// holds, and that choice 11 loads them.  Said at the start.
void tell_data_file_waiting();
