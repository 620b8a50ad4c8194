#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "../text/saving.h"
#include "replace_file.h"

namespace {

// The old file while it is written over, and its copy "NAME~" beside it.
struct rewritten {
    const target* t;
    char copy[4200];
    bool named;  // false: the path is too long for the copy's name
};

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

// A folder that takes no new file, or a copy left by an earlier save that
// was cut off (the only whole one of its old bytes, perhaps), means no
// copy: the file is written all the same.
bool keep_old(void* file, const char* p, size_t n) {
    rewritten& r = *static_cast<rewritten*>(file);
    return r.named && write_whole_file(r.copy, r.t->folder, p, n).kept;
}

void drop_old(void* file) {
    rewritten& r = *static_cast<rewritten*>(file);
    if (::unlink(r.copy) == 0) sync_folder(r.t->folder);
}

}  // namespace

// The file held for reading too, to keep the old bytes: a file that may be
// written but not read is refused.
replace_result write_in_place(const target& t, const char* bytes, size_t n) {
    if (!t.readable) return replace_result::cannot_open;
    rewritten r{&t, {}, false};
    int len = std::snprintf(r.copy, sizeof r.copy, "%s~", t.path);
    r.named = len > 0 && static_cast<size_t>(len) < sizeof r.copy;
    in_place_calls calls{&r, read_at_start, put, keep_old, drop_old};
    return rewrite_in_place(calls, static_cast<unsigned long long>(t.size), bytes, n, false);
}
