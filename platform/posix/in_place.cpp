#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/text/saving.h"
#include "platform/posix/replace_file.h"

namespace {

// The old file while it is written over, and the copy of its old bytes
// beside it: "NAME~", or the first free "NAME~1", "NAME~2"...
struct rewritten {
    const target* t;
    const char* name;  // the file's name as the save was given it
    char copy[4200];   // the name the copy took; empty while there is none
};

// The file the copies are named after; one save at a time.
struct backup_row {
    char base[4096];
};

backup_row row;

// The backup's names, for the file `row.base`.
void name_backup(int number, char* name, size_t cap) { backup_name(row.base, number, name, cap); }

bool read_at_start(void* file, char* p, size_t n) {
    int fd = static_cast<rewritten*>(file)->t->fd;
    for (off_t at = 0; n > 0;) {
        ssize_t r = ::pread(fd, p, n, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        at += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool write_at_start(int fd, const char* p, size_t n) {
    for (off_t at = 0; n > 0;) {
        ssize_t w = ::pwrite(fd, p, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        at += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool put(void* file, const char* p, size_t n, bool) {
    int fd = static_cast<rewritten*>(file)->t->fd;
    return write_at_start(fd, p, n) && ::ftruncate(fd, static_cast<off_t>(n)) == 0 &&
           ::fsync(fd) == 0;
}

// A folder that takes no new file means no copy: the file is written all
// the same.  The copy is named after the name the person gave, beside it,
// where the person looks, not after a link's target in another folder.  A
// backup that already holds the same bytes is kept as it is, and not
// removed after the save: it is not this save's.
bool keep_old(void* file, const char* p, size_t n) {
    rewritten& r = *static_cast<rewritten*>(file);
    r.copy[0] = '\0';
    if (std::snprintf(row.base, sizeof row.base, "%s", r.name) >= static_cast<int>(sizeof row.base))
        return false;
    if (backup_holding(row.base, p, n, r.copy, sizeof r.copy)) {
        r.copy[0] = '\0';
        return true;
    }
    new_file_result made = write_new_file(name_backup, backup_names, p, n, r.copy, sizeof r.copy);
    if (made == new_file_result::done || made == new_file_result::kept) return true;
    r.copy[0] = '\0';
    return false;
}

// Only the copy this save made goes.
void drop_old(void* file) {
    rewritten& r = *static_cast<rewritten*>(file);
    if (r.copy[0] != '\0' && ::unlink(r.copy) == 0) sync_folder(r.t->folder);
}

}  // namespace

// The file held for reading too, to keep the old bytes: a file that may be
// written but not read is refused, and so is one another program still
// holds, whose load would see it half written.
replace_result write_in_place(const target& t, const char* name, const char* bytes, size_t n) {
    if (!t.readable || !t.locked) {
        errno = t.readable ? EWOULDBLOCK : EACCES;  // held by another program, or not readable
        return replace_result::cannot_open;
    }
    rewritten r{&t, name, {}};
    in_place_calls calls{&r, read_at_start, put, keep_old, drop_old};
    return rewrite_in_place(calls, static_cast<unsigned long long>(t.size), bytes, n, false);
}
