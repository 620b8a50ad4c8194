#pragma once

// The one place that knows the operating system: the real console and the
// few file operations the data file and the report need.

#include <cstddef>

#include "console_io.h"

// Standard input and output as the dialogue's console.  Output is GBK bytes
// unless standard output is a terminal with another charset, which gets
// them converted; typed input is converted back the same way.
console_io open_terminal();

// Puts the terminal back as it was found (colours) once the dialogue is over.
void close_terminal();

// `last_words` is what the program says and saves before a signal that ends
// it (hang-up, termination, Ctrl-C, Ctrl-\; on Windows the console's Ctrl-C,
// Ctrl-Break, close, log-off and shut-down) takes effect.  It runs once,
// while the dialogue waits for input (so no record is half changed), after
// the terminal has been put back, and never inside a signal handler.
void on_ending(void (*last_words)());

// True once some output meant for standard output could not be written
// (a closed descriptor, a full device).
bool output_failed();

// cannot_open: the file may not be written, or something other than a file
// stands in its place; nothing was created.  cannot_write: a step after
// that failed.
enum class replace_result { done, cannot_open, cannot_write };

// Writes `n` bytes as the new content of the file `name` in the working
// directory, or of the file a link of that name leads to.  The bytes go to
// a new file beside it, reach the disk, and only then take its place in one
// step, with its mode, owner, group, ACL and attributes; on any failure
// before that step the file is left exactly as it was.  Where a new file
// could not keep all of that (another hard link to the file, an owner or
// attribute the user may not give, a folder the user may not write to),
// the bytes are written over the file itself, and on a failure its old
// bytes are written back.  done comes only once the bytes are on the disk.
// `text` asks for the platform's text line ends ("\n" becomes "\r\n" on
// Windows).
replace_result replace_file(const char* name, const char* bytes, size_t n, bool text);

// exists: every name of the row is taken (by a file, a link, a folder),
// and each is left as it was.  failed: the file could not be made, or not
// written whole and to the disk; nothing of it is left under any name.
enum class new_file_result { done, exists, failed };

// Writes the name numbered `number` of a row of names into `name`.
using name_in_row = void (*)(int number, char* name, size_t cap);

// Makes a new file in the working directory, open to its owner alone
// whatever the process's defaults, with the `n` bytes, and gives it the
// first name of the row (numbers 0 to `count` - 1) that nothing has yet; a
// link is never followed.  The file gets its name only once it is whole
// and on the disk, so no name ever holds part of it.  done comes once the
// name is on the disk too, with its number in `chosen`.
new_file_result write_new_file(name_in_row name_of, int count, const char* bytes, size_t n, int& chosen);

// Reads up to `cap` bytes of the file `name` into `buf`.  Returns the number
// read (less than `cap` at the end of the file), or -1 when the file cannot
// be opened as a regular file or a read fails.
long read_file(const char* name, char* buf, size_t cap);
