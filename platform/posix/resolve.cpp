#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "replace_file.h"

namespace {

// The kernel's own limit: a name may pass through 40 links, no more.
const int max_links = 40;

// How often a file that another program replaced while this one waited
// for it is looked for again.
const int max_replaced = 3;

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

// The kernel follows a link in a sticky, world-writable folder such as /tmp
// only for the link's owner or the folder's owner.  Resolving by hand skips
// that check, so it is made here: a link planted there by someone else must
// not send the save onto another file.
bool may_follow(const target& t, const struct stat& link) {
    if (link.st_uid == ::geteuid()) return true;
    struct stat dir;
    if (::stat(t.folder, &dir) != 0) return false;
    bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || dir.st_uid == link.st_uid;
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
        if (n < 0 || static_cast<size_t>(n) >= sizeof joined) return false;
        std::memcpy(t.path, joined, static_cast<size_t>(n) + 1);
    }
    return true;
}

// Takes hold of the file found at `t.path`: opened (for reading too where
// it may be read), locked, and looked at through the lock, so that no other
// save changes it between that look and its replacement.  `replaced` when
// another program's save put a new file in its place meanwhile.
replace_result hold(target& t, bool& replaced) {
    replaced = false;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    t.fd = ::open(t.path, O_RDWR | flags);
    t.readable = t.fd >= 0;
    if (t.fd < 0 && errno == EACCES) t.fd = ::open(t.path, O_WRONLY | flags);
    if (t.fd < 0) return replace_result::cannot_open;
    if (!lock_file(t.fd, true)) return replace_result::cannot_open;
    struct stat held, named;
    if (::fstat(t.fd, &held) != 0) return replace_result::cannot_write;
    if (::stat(t.path, &named) != 0) {
        replaced = errno == ENOENT;
        return replaced ? replace_result::done : replace_result::cannot_write;
    }
    replaced = named.st_dev != held.st_dev || named.st_ino != held.st_ino;
    if (!regular_file(held.st_mode)) return replace_result::cannot_open;
    t.mode = held.st_mode & 07777;
    t.owner = held.st_uid;
    t.group = held.st_gid;
    t.links = held.st_nlink;
    t.size = held.st_size;
    return replace_result::done;
}

// Takes what is kept of the file found at `t.path`.  An immutable file
// fails the check for writing with EPERM: refused like a read-only one.
replace_result found(target& t, const struct stat& st, bool& replaced) {
    if (!regular_file(st.st_mode)) return replace_result::cannot_open;
    if (::access(t.path, W_OK) != 0) {
        bool refused = errno == EACCES || errno == EPERM || errno == EROFS;
        return refused ? replace_result::cannot_open : replace_result::cannot_write;
    }
    t.exists = true;
    return hold(t, replaced);
}

replace_result look_up(const char* name, target& t, bool& replaced) {
    std::snprintf(t.path, sizeof t.path, "%s", name);
    t.exists = false;
    for (int links = 0;; ++links) {
        split(t);
        struct stat st;
        if (::lstat(t.path, &st) != 0) {
            // Only a missing file means there is none to keep anything of.
            return errno == ENOENT ? replace_result::done : replace_result::cannot_write;
        }
        if (!S_ISLNK(st.st_mode)) return found(t, st, replaced);
        if (links == max_links) {
            errno = ELOOP;  // a loop of links
            return replace_result::cannot_open;
        }
        if (!may_follow(t, st)) {
            errno = EACCES;  // another user's link in a shared folder
            return replace_result::cannot_open;
        }
        if (!follow(t)) return replace_result::cannot_open;
    }
}

}  // namespace

replace_result resolve(const char* name, target& t) {
    t.fd = -1;
    for (int tries = 0; tries < max_replaced; ++tries) {
        bool replaced = false;
        replace_result r = look_up(name, t, replaced);
        if (r != replace_result::done) release(t);
        if (!replaced) return r;
        release(t);
    }
    return replace_result::cannot_open;
}

void release(target& t) {
    if (t.fd >= 0) ::close(t.fd);
    t.fd = -1;
}
