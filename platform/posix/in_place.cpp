#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "replace_file.h"

namespace {

// The old bytes are kept in memory while the new ones are written.  The
// largest data file is 1600 bytes and the largest report about 11 KiB; a
// bigger file is no file of this program's, and is not written over.
struct kept_file {
    char old[64 * 1024];
};

kept_file kept;

bool read_at_start(int fd, char* p, size_t n) {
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

// The file's whole content becomes `p`, on the disk.
bool put(int fd, const char* p, size_t n) {
    return write_at_start(fd, p, n) && ::ftruncate(fd, static_cast<off_t>(n)) == 0 &&
           ::fsync(fd) == 0;
}

replace_result rewrite(int fd, const char* bytes, size_t n) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return replace_result::cannot_write;
    if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(sizeof kept.old))
        return replace_result::cannot_open;
    size_t old_size = static_cast<size_t>(st.st_size);
    if (!read_at_start(fd, kept.old, old_size)) return replace_result::cannot_write;
    if (put(fd, bytes, n)) return replace_result::done;
    put(fd, kept.old, old_size);
    return replace_result::cannot_write;
}

}  // namespace

// Opened for reading too, to keep the old bytes: a file that may be
// written but not read is refused.  Not through a link, nor blocking on a
// pipe that took the file's place since it was looked at.
replace_result write_in_place(const target& t, const char* bytes, size_t n) {
    int fd = ::open(t.path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return replace_result::cannot_open;
    replace_result r = rewrite(fd, bytes, n);
    // Once synced the bytes are on the disk; what closing says changes
    // nothing of that.
    ::close(fd);
    return r;
}
