#pragma once

// What the POSIX file replacement is made of, one file a job: finding and
// holding the file a name leads to, the lock that other programs' saves
// and loads respect, giving a new file the old one's identity, rewriting a
// file in place where no new file may take its place, and making a whole
// new file.

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

#include <cstddef>

#include "platform/platform.h"

// The file a save really replaces: `name`, or what its links lead to.
struct target {
    char path[4096];
    char folder[4096];  // where the new file is made and which is synced
    const char* base;   // the last part of `path`
    bool exists;        // false: there is no old file to keep anything of
    // The old file, open and locked from before its identity is read until
    // it has been replaced; -1 when there is none.
    int fd;
    bool readable;  // `fd` reads too, as writing in place needs
    // `fd` is locked; a save by a new file goes on without the lock once
    // it has waited its time, a save in place never does.
    bool locked;
    mode_t mode;
    uid_t owner;
    gid_t group;
    nlink_t links;
    off_t size;
    bool shared;  // its folder is one others may write (others_write)
};

// A folder others may write to and only owners delete from: sticky, and
// writable by all or by its group, as the kernel's protected_regular=2
// counts it.  Whatever another user left there may be a trap.
inline bool others_write(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWOTH | S_IWGRP));
}

// Finds the file to replace (or, `reading`, to load), following links as
// far as the kernel would, and holds it.  A folder, a pipe, a device, a
// read-only or immutable file, a file or link someone else planted in a
// shared sticky folder, or a link that may not be followed is refused as
// an open for writing would refuse it.  A load refuses a missing file and
// one another program holds longer than it waits.
replace_result resolve(const char* name, target& t, bool reading);

// True for a regular file; anything else is refused, and errno says what
// stands there instead: a folder (EISDIR), or something that is no file.
inline bool regular_file(mode_t mode) {
    if (S_ISREG(mode)) return true;
    errno = S_ISDIR(mode) ? EISDIR : not_a_file;
    return false;
}

// Lets go of the old file.
void release(target& t);

// Takes the lock on an open file that saves and loads take: `exclusive`
// for a save, shared for a load.  Waits until `give_up` (steady_ms) for
// another program that holds it; false when it still does (EWOULDBLOCK),
// or the lock failed.  A file system without locks counts as locked.
bool lock_file(int fd, bool exclusive, long long give_up);

// Gives the new file `fd` the owner, group, extended attributes (the
// access ACL among them), inode flags and mode of the old file.  False
// when any of them cannot be carried over: the old file must then be
// written in place.
bool carry_identity(const target& t, int fd);

// The mode a file made with 0666 in `folder` gets: the folder's default
// ACL decides where it has one, else the umask.
mode_t new_file_mode(const char* folder);

// Writes the new bytes over the old file itself, which keeps its inode and
// so everything that belongs to it; the old bytes are kept meanwhile in
// "NAME~" beside `name` (the name the save was given, also for a link), or
// the first free "NAME~1", "NAME~2"... where an earlier backup is there.
// On a failure its old bytes are written back.  A file another program
// still holds is refused.
replace_result write_in_place(const target& t, const char* name, const char* bytes, size_t n);

// Syncs the folder, so that a name made or changed in it reaches the disk.
// A folder the user may not read cannot be synced, nor one on a file
// system that does not sync folders; then true, and the file's own sync is
// the last step.
bool sync_folder(const char* folder);

// A file system that has no modes to change (ENOSYS), or keeps them fixed
// (EPERM, ENOTSUP), as some FUSE and FAT mounts do: a file there gets what
// it gives, as with a shell's ">".
bool modes_fixed(int error);

// Gives the unnamed file `fd` the name `name` in the working directory or
// by a path: through /proc, or by the descriptor itself where /proc is not
// mounted.  A taken name fails with EEXIST; nothing is replaced.
bool link_unnamed(int fd, const char* name);

// A new file while it is written: unnamed where the file system allows
// and `unnamed` asks for it, else `named` with the name in `temp`,
// "PREFIX-Ab3xYz" (or "PREFIX.Ab3xYz" with `dot`) beside PREFIX.  `mode`
// is an unnamed file's; a named one is open to its maker alone.
struct made_file {
    int fd = -1;
    bool named = false;
    char temp[4200];
};

bool make_file(const char* prefix, mode_t mode, bool dot, bool unnamed, made_file& f);
