#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "replace_file.h"

namespace {

// The kernel's own limit: a name may pass through 40 links, no more.
const int max_links = 40;

mode_t created_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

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

// Takes what is kept of the file found at `t.path`.
replace_result found(target& t, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return replace_result::cannot_open;
    if (::access(t.path, W_OK) != 0) {
        bool refused = errno == EACCES || errno == EPERM || errno == EROFS;
        return refused ? replace_result::cannot_open : replace_result::cannot_write;
    }
    t.exists = true;
    t.mode = st.st_mode & 07777;
    t.owner = st.st_uid;
    t.group = st.st_gid;
    t.links = st.st_nlink;
    return replace_result::done;
}

}  // namespace

replace_result resolve(const char* name, target& t) {
    std::snprintf(t.path, sizeof t.path, "%s", name);
    t.exists = false;
    for (int links = 0;; ++links) {
        split(t);
        struct stat st;
        if (::lstat(t.path, &st) != 0) {
            // Only a missing file means there is none to keep the mode of.
            if (errno != ENOENT) return replace_result::cannot_write;
            t.mode = created_mode();
            return replace_result::done;
        }
        if (!S_ISLNK(st.st_mode)) return found(t, st);
        if (links == max_links) return replace_result::cannot_open;  // a loop of links
        if (!may_follow(t, st) || !follow(t)) return replace_result::cannot_open;
    }
}
