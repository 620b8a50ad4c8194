#pragma once

// What the POSIX file replacement is made of, one file a job: finding the
// file a name leads to, giving a new file the old one's owner and
// attributes, and rewriting a file in place where no new file may take its
// place.

#include <sys/types.h>

#include <cstddef>

#include "../platform.h"

// The file a save really replaces: `name`, or what its links lead to.
struct target {
    char path[4096];
    char folder[4096];  // where the new file is made and which is synced
    const char* base;   // the last part of `path`
    bool exists;        // false: there is nothing to keep but the mode
    mode_t mode;        // the mode the new file gets
    uid_t owner;
    gid_t group;
    nlink_t links;
};

// Finds the file to replace, following links as far as the kernel would.
// A folder, a pipe, a device, a read-only file or a link that may not be
// followed is refused as an open for writing would refuse it.
replace_result resolve(const char* name, target& t);

// Gives the new file `fd` the owner, group and extended attributes (the
// access ACL among them) of the file `t` names.  False when any of them
// cannot be carried over: the old file must then be written in place.
bool carry_identity(const target& t, int fd);

// Writes the new bytes over the file itself, which keeps its inode and so
// everything that belongs to it.  On a failure its old bytes are written
// back.
replace_result write_in_place(const target& t, const char* bytes, size_t n);

// Syncs the folder, so that a name made or changed in it reaches the disk.
// A folder the user may not read cannot be synced; then true, and the
// file's own sync is the last step.
bool sync_folder(const char* folder);
