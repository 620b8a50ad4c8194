#include <unistd.h>

#include <cerrno>

#include "platform/posix/replace_file.h"

// Opened as a save opens it, without blocking (a named pipe in its place
// is refused, not waited on), and read once any save of it that another
// program is making is over: the lock is shared with other loads, and the
// name is checked to lead still to the file locked.
long read_file(const char* name, char* buf, size_t cap, unsigned long long* whole) {
    target t;
    errno = 0;
    if (resolve(name, t, true) != replace_result::done) return -1;
    if (whole) *whole = static_cast<unsigned long long>(t.size);
    size_t got = 0;
    while (got < cap) {
        ssize_t r = ::read(t.fd, buf + got, cap - got);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) break;
        if (r < 0) {
            // Records read before the error would make a short roster that
            // the next save writes over the whole file.
            release(t);
            return -1;
        }
        got += static_cast<size_t>(r);
    }
    release(t);
    return static_cast<long>(got);
}
