#include <sys/file.h>
#include <time.h>

#include <cerrno>

#include "platform/posix/replace_file.h"
#include "platform/posix/steady_ms.h"

namespace {

// Some network and FUSE mounts have no locks: there a save or a load goes
// on without one, as before there were locks.
bool no_locks_here(int error) {
    return error == ENOLCK || error == EINVAL || error == ENOSYS || error == ENOTSUP ||
           error == EOPNOTSUPP;
}

}  // namespace

// flock, which a lock on the whole file is, tried again every 10 ms: a
// wait in the kernel would have no end of its own.
bool lock_file(int fd, bool exclusive, long long give_up) {
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return no_locks_here(errno);
        if (steady_ms() >= give_up) {
            errno = EWOULDBLOCK;
            return false;
        }
        timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}
