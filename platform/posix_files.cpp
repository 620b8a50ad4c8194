#include "platform.h"
#include "posix_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The file a save really replaces: `name`, or what its links lead to.
struct target {
    char path[4096];
    char folder[4096];  // where the new file is made and which is synced
    const char* base;   // the last part of `path`
    mode_t mode;        // the mode the new file gets
};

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

// Finds the file to replace and the mode to give the new one.  A folder, a
// pipe, a device, a read-only file or a link that may not be followed is
// refused as an open for writing would refuse it.
replace_result resolve(const char* name, target& t) {
    std::snprintf(t.path, sizeof t.path, "%s", name);
    for (int hops = 0; hops < 40; ++hops) {
        split(t);
        struct stat st;
        if (::lstat(t.path, &st) != 0) {
            // Only a missing file means there is none to keep the mode of.
            if (errno != ENOENT) return replace_result::cannot_write;
            t.mode = created_mode();
            return replace_result::done;
        }
        if (S_ISLNK(st.st_mode)) {
            if (!may_follow(t, st) || !follow(t)) return replace_result::cannot_open;
            continue;
        }
        if (!S_ISREG(st.st_mode)) return replace_result::cannot_open;
        if (::access(t.path, W_OK) != 0) {
            bool refused = errno == EACCES || errno == EPERM || errno == EROFS;
            return refused ? replace_result::cannot_open : replace_result::cannot_write;
        }
        t.mode = st.st_mode & 07777;
        return replace_result::done;
    }
    return replace_result::cannot_open;  // a loop of links
}

// A name in `t.folder` beside the target, "engineer.txt.XXXXXX"; `tail`
// null for six letters that differ on each call.
void temp_name(const target& t, char* out, size_t cap, const char* tail = nullptr) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long seed = static_cast<unsigned long>(std::time(nullptr)) ^
                                (static_cast<unsigned long>(::getpid()) << 16);
    char random[7];
    if (!tail) {
        for (int k = 0; k < 6; ++k) {
            seed = seed * 6364136223846793005ul + 1442695040888963407ul;
            random[k] = letters[(seed >> 33) % (sizeof letters - 1)];
        }
        random[6] = '\0';
        tail = random;
    }
    if (std::strcmp(t.folder, ".") == 0) {
        std::snprintf(out, cap, "%s.%s", t.base, tail);
    } else {
        std::snprintf(out, cap, "%s/%s.%s", t.folder, t.base, tail);
    }
}

// The new file while it is written.  Unnamed (O_TMPFILE) where the file
// system allows, so that a crash leaves nothing behind; named by mkstemp
// where it does not.
struct new_file {
    int fd = -1;
    bool named = false;
    char name[4200];
};

bool create(const target& t, new_file& f) {
#ifdef O_TMPFILE
    f.fd = ::open(t.folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (f.fd >= 0) return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
#endif
    temp_name(t, f.name, sizeof f.name, "XXXXXX");
    f.fd = ::mkstemp(f.name);
    f.named = f.fd >= 0;
    return f.named;
}

// Gives the unnamed file a name of its own beside the target.
bool give_name(const target& t, new_file& f) {
    if (f.named) return true;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", f.fd);
    for (int tries = 0; tries < 100; ++tries) {
        temp_name(t, f.name, sizeof f.name);
        int r = ::linkat(AT_FDCWD, self, AT_FDCWD, f.name, AT_SYMLINK_FOLLOW);
        if (r != 0 && errno == ENOENT) r = ::linkat(f.fd, "", AT_FDCWD, f.name, AT_EMPTY_PATH);
        if (r == 0) {
            f.named = true;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The rename reaches the disk only with its folder.  A folder the user may
// not read cannot be synced; then the rename is the last step.
bool sync_folder(const char* folder) {
    int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno == EACCES;
    bool ok = ::fsync(dir) == 0;
    return ::close(dir) == 0 && ok;
}

}  // namespace

replace_result replace_file(const char* name, const char* bytes, size_t n, bool) {
    target t;
    replace_result found = resolve(name, t);
    if (found != replace_result::done) return found;
    new_file f;
    if (!create(t, f)) return replace_result::cannot_open;
    bool ok = ::fchmod(f.fd, t.mode) == 0 && write_fully(f.fd, bytes, n) && ::fsync(f.fd) == 0 &&
              give_name(t, f);
    ok = ::close(f.fd) == 0 && ok;
    ok = ok && ::rename(f.name, t.path) == 0;
    if (!ok) {
        if (f.named) ::unlink(f.name);
        return replace_result::cannot_write;
    }
    return sync_folder(t.folder) ? replace_result::done : replace_result::cannot_write;
}

// Opened without blocking: a named pipe in the data file's place would
// otherwise hold the program until some writer came, and then be refused.
long read_file(const char* name, char* buf, size_t cap) {
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
        if (r == 0) break;
        if (r < 0) {
            // Records read before the error would make a short roster that
            // the next save writes over the whole file.
            ::close(fd);
            return -1;
        }
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    return static_cast<long>(got);
}
