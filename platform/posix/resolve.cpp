#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/text/saving.h"
#include "platform/posix/replace_file.h"
#include "platform/posix/steady_ms.h"

namespace {

// The kernel's own limit: a name may pass through 40 links, no more.
const int max_links = 40;

// After the wait for a lock, a save goes on without one; a file that other
// programs keep replacing meanwhile is looked for this much longer.
const long long unlocked_ms = 1000;

// What the name is looked up for, and until when other programs are
// waited for.
struct look {
    bool reading;
    long long give_up;
};

void split(target& t) {
    const char* slash = std::strrchr(t.path, '/');
    if (!slash) {
        std::snprintf(t.folder, sizeof t.folder, ".");
        t.base = t.path;
    } else {
        size_t len = slash == t.path ? 1 : static_cast<size_t>(slash - t.path);
        std::snprintf(t.folder, sizeof t.folder, "%.*s", static_cast<int>(len), t.path);
        t.base = slash + 1;
    }
}

// In a sticky folder everyone may write to, such as /tmp, the kernel
// follows a link, and opens a file for writing, only for its owner or the
// folder's owner (protected_symlinks, protected_regular).  The program
// keeps that rule whatever the system's settings, for reading too, and
// for a sticky folder a group shares as for one all share: a file or a
// link planted there by someone else is neither written nor read nor
// followed.
bool trusted(const target& t, const struct stat& st) {
    if (st.st_uid == ::geteuid()) return true;
    struct stat dir;
    if (::stat(t.folder, &dir) != 0) return false;
    if (!others_write(dir) || dir.st_uid == st.st_uid) return true;
    errno = EACCES;  // told as no permission, as the kernel's own refusal is
    return false;
}

// Points `t.path` at the file a link names, relative to the link's folder.
bool follow(target& t) {
    char to[4096];
    ssize_t len = ::readlink(t.path, to, sizeof to - 1);
    if (len <= 0) return false;
    to[len] = '\0';
    if (to[0] == '/' || std::strcmp(t.folder, ".") == 0) {
        std::snprintf(t.path, sizeof t.path, "%s", to);
    } else {
        char joined[4096];
        int n = std::snprintf(joined, sizeof joined, "%s/%s", t.folder, to);
        if (n < 0 || static_cast<size_t>(n) >= sizeof joined) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(t.path, joined, static_cast<size_t>(n) + 1);
    }
    return true;
}

// Takes hold of the file found at `t.path`: opened (for reading too where
// it may be read), locked, and looked at through the lock, so that no other
// save changes it between that look and its replacement.  `replaced` when
// another program's save put a new file in its place meanwhile.  A save
// that waited its time for the lock goes on without it (`t.locked` false).
replace_result hold(target& t, const look& how, bool& replaced) {
    replaced = false;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    t.fd = how.reading ? ::open(t.path, O_RDONLY | flags) : ::open(t.path, O_RDWR | flags);
    t.readable = t.fd >= 0;
    if (t.fd < 0 && errno == EACCES && !how.reading) t.fd = ::open(t.path, O_WRONLY | flags);
    if (t.fd < 0) return replace_result::cannot_open;
    t.locked = lock_file(t.fd, !how.reading, how.give_up);
    if (!t.locked && (how.reading || errno != EWOULDBLOCK)) return replace_result::cannot_open;
    struct stat held, named;
    if (::fstat(t.fd, &held) != 0) return replace_result::cannot_write;
    if (::stat(t.path, &named) != 0) {
        replaced = errno == ENOENT;
        return replaced ? replace_result::done : replace_result::cannot_write;
    }
    replaced = named.st_dev != held.st_dev || named.st_ino != held.st_ino;
    if (!regular_file(held.st_mode) || !trusted(t, held)) return replace_result::cannot_open;
    t.mode = held.st_mode & 07777;
    t.owner = held.st_uid;
    t.group = held.st_gid;
    t.links = held.st_nlink;
    t.size = held.st_size;
    // Only a file with other hard links asks what its folder is.
    struct stat dir;
    if (t.links > 1 && ::stat(t.folder, &dir) != 0) return replace_result::cannot_write;
    t.shared = t.links > 1 && others_write(dir);
    return replace_result::done;
}

// Takes what is kept of the file found at `t.path`.  An immutable file
// fails the check for writing with EPERM: refused like a read-only one.
replace_result found(target& t, const struct stat& st, const look& how, bool& replaced) {
    if (!regular_file(st.st_mode) || !trusted(t, st)) return replace_result::cannot_open;
    if (!how.reading && ::access(t.path, W_OK) != 0) {
        bool refused = errno == EACCES || errno == EPERM || errno == EROFS;
        return refused ? replace_result::cannot_open : replace_result::cannot_write;
    }
    t.exists = true;
    return hold(t, how, replaced);
}

replace_result look_up(const char* name, target& t, const look& how, bool& replaced) {
    std::snprintf(t.path, sizeof t.path, "%s", name);
    t.exists = false;
    t.shared = false;
    for (int links = 0;; ++links) {
        split(t);
        struct stat st;
        if (::lstat(t.path, &st) != 0) {
            // Only a missing file means there is none to keep anything of.
            if (errno != ENOENT) return replace_result::cannot_write;
            return how.reading ? replace_result::cannot_open : replace_result::done;
        }
        if (!S_ISLNK(st.st_mode)) return found(t, st, how, replaced);
        if (links == max_links) {
            errno = ELOOP;  // a loop of links
            return replace_result::cannot_open;
        }
        if (!trusted(t, st) || !follow(t)) return replace_result::cannot_open;
    }
}

}  // namespace

// A file another program replaced while this one waited for it is looked
// for again, for as long as the wait lasts.
replace_result resolve(const char* name, target& t, bool reading) {
    t.fd = -1;
    t.locked = false;
    look how{reading, steady_ms() + wait_for_holder_ms};
    for (;;) {
        bool replaced = false;
        replace_result r = look_up(name, t, how, replaced);
        if (r != replace_result::done) release(t);
        if (!replaced) return r;
        release(t);
        if (steady_ms() > how.give_up + (reading ? 0 : unlocked_ms)) {
            errno = EWOULDBLOCK;  // other programs' saves never let it be
            return replace_result::cannot_open;
        }
    }
}

// The error that made the caller let go is kept for it to tell.
void release(target& t) {
    int error = errno;
    if (t.fd >= 0) ::close(t.fd);
    errno = error;
    t.fd = -1;
}
