#pragma once

// The rules a save follows on every platform, apart from the system calls
// that carry them out.

#include <cstddef>

#include "platform/platform.h"

// How long a save, a report or a load waits for another program that holds
// the same file before it gives up with its failure text.
constexpr int wait_for_holder_ms = 3000;

// The largest file written in place, whose old bytes are kept in memory
// meanwhile.  The largest data file is 1600 bytes and the largest report
// about 11 KiB; a bigger file is no file of this program's, and is not
// written over.
constexpr size_t largest_kept_file = 64 * 1024;

// The names a backup of the file `base` may take, in turn: "NAME~", then
// "NAME~1" up to "NAME~99".  A backup already there, an earlier save's or
// anyone's, is never replaced: it may be the only whole copy of some
// records.
constexpr int backup_names = 100;
void backup_name(const char* base, int number, char* name, size_t cap);

// A backup of `base` that already holds exactly these bytes, the user's own
// file: a save keeps the same version once, not again under the next name.
// Its name goes to `name`; false when none does.
bool backup_holding(const char* base, const char* bytes, size_t n, char* name, size_t cap);

// What writing over a file needs of the system, for one open file.
struct in_place_calls {
    void* file;                                       // the platform's own handle of it
    bool (*read_old)(void* file, char* p, size_t n);  // its first `n` bytes
    // Its whole content becomes the `n` bytes, on the disk; `text` asks for
    // the platform's text line ends.
    bool (*put)(void* file, const char* p, size_t n, bool text);
    // The old bytes written whole beside the file and on the disk; false
    // where no copy could be made.
    bool (*keep_old)(void* file, const char* p, size_t n);
    void (*drop_old)(void* file);  // removes that copy again
};

// Writes `bytes` over the file of `size` bytes itself, which keeps its
// identity.  Its old bytes are kept in memory and, where a copy can be
// made, beside it, so that a kill or a power cut at any moment leaves the
// old bytes whole in the file or in the copy.  On a failure the old bytes
// are written back.  The copy goes once the file holds the old or the new
// bytes whole again.  A file larger than `largest_kept_file` is refused
// (cannot_open) with errno EFBIG, told as a file too large.
replace_result rewrite_in_place(const in_place_calls& calls, unsigned long long size,
                                const char* bytes, size_t n, bool text);
