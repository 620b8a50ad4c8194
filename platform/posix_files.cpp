#include "platform.h"
#include "posix_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// The new file gets the permissions of the one it replaces, or those a
// plain create would give.
mode_t mode_for(const char* name) {
    struct stat st;
    if (::stat(name, &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void sync_directory() {
    int dir = ::open(".", O_RDONLY | O_DIRECTORY);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

}  // namespace

replace_result replace_file(const char* name, const char* bytes, size_t n, bool) {
    char temp[256];
    std::snprintf(temp, sizeof temp, "%s.XXXXXX", name);
    int fd = ::mkstemp(temp);
    if (fd < 0) return replace_result::cannot_create;
    bool ok = ::fchmod(fd, mode_for(name)) == 0 && write_fully(fd, bytes, n) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp, name) == 0;
    if (!ok) {
        ::unlink(temp);
        return replace_result::cannot_write;
    }
    sync_directory();
    return replace_result::done;
}

// Opened without blocking: a named pipe in the data file's place would
// otherwise hold the program until some writer came, and then be refused.
long read_file(const char* name, char* buf, size_t cap) {
    int fd = ::open(name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size_t got = 0;
    while (got < cap) {
        ssize_t r = ::read(fd, buf + got, cap - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    return static_cast<long>(got);
}
