#include "platform/platform.h"
#include "platform/posix/replace_file.h"
#include "platform/posix/write_fully.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// How a name was given to a whole file: `refused` when the file system
// does not take that way at all, so that the next way is tried.
enum class naming { named, taken, refused, failed };

// FAT, exFAT and many FUSE mounts have no hard links.
bool links_refused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS ||
           error == EMLINK;
}

naming by_link(const made_file& f, const char* name) {
    if (f.named ? ::link(f.temp, name) == 0 : link_unnamed(f.fd, name)) return naming::named;
    if (errno == EEXIST) return naming::taken;
    // Without /proc, only a privileged process may link a descriptor.
    // An unnamed file that cannot be linked is given a temporary name
    // instead, whatever the reason.
    return links_refused(errno) || !f.named ? naming::refused : naming::failed;
}

// The temporary name goes over to the final one, unless that is taken.
naming by_rename(const made_file& f, const char* name) {
    if (::renameat2(AT_FDCWD, f.temp, AT_FDCWD, name, RENAME_NOREPLACE) == 0) return naming::named;
    if (errno == EEXIST) return naming::taken;
    return errno == EINVAL || errno == ENOSYS || links_refused(errno) ? naming::refused
                                                                      : naming::failed;
}

// The last resort, where neither links nor renames that keep a taken
// name are to be had (FAT, exFAT, some FUSE mounts): the whole file under
// its temporary name is renamed once the final name is seen free.  Such
// file systems have no other owners to take the name in between.
naming by_checked_rename(const made_file& f, const char* name) {
    struct stat st;
    if (::lstat(name, &st) == 0) return naming::taken;
    if (errno != ENOENT) return naming::failed;
    return ::rename(f.temp, name) == 0 ? naming::named : naming::failed;
}

naming by_way(int way, const made_file& f, const char* name) {
    if (way == 0) return by_link(f, name);
    if (way == 1) return by_rename(f, name);
    return by_checked_rename(f, name);
}

// A file that is not whole goes, under its temporary name too.
void drop(made_file& f) {
    int error = errno;
    ::close(f.fd);
    f.fd = -1;
    if (f.named) ::unlink(f.temp);
    f.named = false;
    errno = error;
}

// Writes the bytes whole to the disk; the umask may have taken the owner's
// own rights away.
bool fill(const made_file& f, const char* bytes, size_t n) {
    return (::fchmod(f.fd, 0600) == 0 || modes_fixed(errno)) && write_fully(f.fd, bytes, n) &&
           ::fsync(f.fd) == 0;
}

// An unnamed file that no link may name is written again under a
// temporary name, which a rename can give away.
bool make_named(made_file& f, const char* prefix, const char* bytes, size_t n) {
    ::close(f.fd);
    f.fd = -1;
    if (!make_file(prefix, 0600, false, false, f)) return false;
    if (fill(f, bytes, n)) return true;
    drop(f);
    return false;
}

// The first name of the row that nothing has takes the file.  A failure
// other than a taken name would be the same for every name.
new_file_result take_first_free(made_file& f, name_in_row name_of, int count, const char* bytes,
                                size_t n, char* name, size_t cap) {
    char first[4200];
    name_of(0, first, sizeof first);
    int way = 0;
    for (int number = 0; number < count; ++number) {
        name_of(number, name, cap);
        naming got = by_way(way, f, name);
        while (got == naming::refused && way < 2) {
            if (!f.named && !make_named(f, first, bytes, n)) return new_file_result::failed;
            got = by_way(++way, f, name);
        }
        if (got == naming::named) {
            if (f.named && way == 0) ::unlink(f.temp);  // a link leaves the temporary name
            f.named = false;
            return new_file_result::done;
        }
        if (got != naming::taken) return new_file_result::failed;
    }
    errno = EEXIST;  // the reason told: every name is taken
    return new_file_result::exists;
}

void folder_of(const char* path, char* folder, size_t cap) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        std::snprintf(folder, cap, ".");
    } else {
        int len = slash == path ? 1 : static_cast<int>(slash - path);
        std::snprintf(folder, cap, "%.*s", len, path);
    }
}

}  // namespace

// Unnamed where the file system allows, so that a kill or a power cut
// leaves nothing; elsewhere under "PREFIX.Ab3xYz" (`dot`) or
// "PREFIX-Ab3xYz", which mkstemp makes open to its maker alone.
bool make_file(const char* prefix, mode_t mode, bool dot, bool unnamed, made_file& f) {
    f.named = false;
#ifdef O_TMPFILE
    char folder[4096];
    folder_of(prefix, folder, sizeof folder);
    f.fd = unnamed ? ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode) : -1;
    if (f.fd >= 0) return true;
    if (unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
#else
    (void)mode;
    (void)unnamed;
#endif
    int len = std::snprintf(f.temp, sizeof f.temp, "%s%cXXXXXX", prefix, dot ? '.' : '-');
    if (len < 0 || static_cast<size_t>(len) >= sizeof f.temp) {
        errno = ENAMETOOLONG;
        return false;
    }
    f.fd = ::mkstemp(f.temp);
    f.named = f.fd >= 0;
    return f.named;
}

// A whole file is never deleted for want of a name: it keeps its
// temporary one, which `name` then holds.  Only a file that is not whole
// on the disk is removed.
new_file_result write_new_file(name_in_row name_of, int count, const char* bytes, size_t n,
                               char* name, size_t cap) {
    char first[4200];
    name_of(0, first, sizeof first);
    made_file f;
    if (!make_file(first, 0600, false, true, f)) return new_file_result::failed;
    if (!fill(f, bytes, n)) {
        drop(f);
        return new_file_result::failed;
    }
    new_file_result made = take_first_free(f, name_of, count, bytes, n, name, cap);
    int error = errno;
    // Once synced the bytes are on the disk; what closing says changes
    // nothing of that.
    if (made != new_file_result::done && !f.named) make_named(f, first, bytes, n);
    ::close(f.fd);
    if (made != new_file_result::done && f.named) {
        std::snprintf(name, cap, "%s", f.temp);
        made = new_file_result::kept;
    }
    // Whole and on the disk, the file keeps its name even where the folder
    // could not be synced: the name is where the records are now, and the
    // file system writes it out with the folder later.
    char folder[4096];
    folder_of(first, folder, sizeof folder);
    if (made != new_file_result::failed) sync_folder(folder);
    errno = error;
    return made;
}
