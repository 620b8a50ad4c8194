#pragma once

// What the core asks of the operating system: the real console, the last
// words before an ending signal, and the few file operations the data
// file, the report and the emergency copy need.  posix/ and windows/ each
// provide all of it.

#include <cstddef>

#include "platform/console_io.h"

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
// that failed.  link_cut: done, by a new file in a folder others may write
// to, where the old file had other hard links: they keep the old bytes.
enum class replace_result { done, cannot_open, cannot_write, link_cut };

// Writes `n` bytes as the new content of the file `name` in the working
// directory, or of the file a link of that name leads to.  The bytes go to
// a new file beside it, reach the disk, and only then take its place in one
// step, with its mode, owner, group, ACL, attributes and flags; on any
// failure before that step the file is left exactly as it was.  Where there
// was no file, the new one gets what any new file gets in that folder.
// Where a new file could not keep all of that or take the file's place
// (another hard link to the file, an owner, attribute or flag the user may
// not give, a folder the user may not write to, a mount point), the bytes
// are written over the file itself, except in a folder others may write
// to, where a file with other hard links is never written through
// (link_cut, or refused with EMLINK where no new file can take its place): its old bytes are kept
// meanwhile in "NAME~" beside it where the folder allows, and on a failure written back. Another
// program's save or load of the same file is waited for a few seconds, then the file counts as one
// that cannot be opened.  done comes only once the bytes are on the disk.  `text` asks for the
// platform's text line ends ("\n" becomes "\r\n" on Windows).
replace_result replace_file(const char* name, const char* bytes, size_t n, bool text);

// exists: every name of the row is taken (by a file, a link, a folder),
// and each is left as it was.  kept: the file is whole, but no name of the
// row could be given to it: it keeps its temporary name.  failed: the file
// could not be made, or not written whole and to the disk, and nothing of
// it is left under any name.
enum class new_file_result { done, exists, kept, failed };

// Writes the name numbered `number` of a row of names into `name`.
using name_in_row = void (*)(int number, char* name, size_t cap);

// Makes a new file beside the first name of a row (numbers 0 to `count` -
// 1), open to its owner alone whatever the process's defaults, with the
// `n` bytes, and gives it the first name of the row that nothing has yet,
// never replacing nor following what a name holds.  The file gets its name
// only once it is whole and on the disk, so no name ever holds part of it.
// done: `name` holds the name it took; kept: its temporary name.  The
// folder is synced then, and a folder that cannot be does not take the
// name away.
new_file_result write_new_file(name_in_row name_of, int count, const char* bytes, size_t n,
                               char* name, size_t cap);

// A file name as the folder's listing gives it.
using file_name = char[96];

// The names in the working directory that begin with `prefix`, in the
// order of their bytes, at most `max` of them; a longer name than a
// file_name holds is left out.  Only names are looked at: no file is
// opened.  Returns how many were found.
size_t names_beginning(const char* prefix, file_name* names, size_t max);

// A file of the user's own in the working directory, as a notice tells
// of it.
struct own_file {
    file_name name;
    unsigned long long size;
    long long modified;  // seconds since 1970
};

// The user's own regular files (no link, no other user's) in the working
// directory whose names begin with `prefix`, the newest first, at most
// `max` of them; `total` counts them all.  Returns how many are in `files`.
size_t own_files_beginning(const char* prefix, own_file* files, size_t max, size_t& total);

// same: `name` is a regular file of the user's own, with no other name,
// that holds exactly the `n` bytes; missing: nothing has that name; other:
// anything else.  Read a piece at a time: a file of another size is not
// read at all.
enum class same_bytes { same, missing, other };
same_bytes holds_same_bytes(const char* name, const char* bytes, size_t n);

// Reads up to `cap` bytes of the file `name` into `buf`, after any save of
// it that another program is making.  Returns the number read (less than
// `cap` at the end of the file), or -1 when the file cannot be opened as a
// regular file, another program holds it for longer than a load waits, or
// a read fails.  `whole`, where given, gets the file's size.
long read_file(const char* name, char* buf, size_t cap, unsigned long long* whole = nullptr);

// What file_error gives where the name holds neither a file nor a folder
// (a device, a named pipe).
const int not_a_file = -1;

// Why the last replace_file, read_file or write_new_file failed, as an errno value (on
// Windows the system's error turned into the nearest one), `not_a_file`,
// or 0 when nothing tells why; asked at once, before anything else can
// change it.
int file_error();
