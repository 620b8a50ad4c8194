#pragma once

// Why a file of the program could not be opened, written or read.

// The reason for a system error number (an errno value) in the user's
// words, as GBK; null where the system's own text says it best.
const char* file_reason(int error);

// Tells on standard error, after the message on the console, which file
// failed and why: "NAME：REASON".  `error` is the system's error number
// taken right after the failure.
void say_file_failure(const char* name, int error);

// Tells on standard error that the file `name`, which had other hard links
// in a folder others may write to, was saved as a new file: those links
// keep the old bytes.
void say_hard_links_cut(const char* name);
