#include "platform/posix/replace_file.h"
#include "platform/posix/write_fully.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The generator of temporary names, seeded when the first name is made.
struct name_generator {
    unsigned long seed;
    bool seeded;
};

name_generator names;

// A name in `t.folder` beside the target, "engineer.txt.Ab3xYz", with six
// letters that differ on each call.
void temp_name(const target& t, char* out, size_t cap) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    if (!names.seeded) {
        names.seed = static_cast<unsigned long>(std::time(nullptr)) ^
                     (static_cast<unsigned long>(::getpid()) << 16);
        names.seeded = true;
    }
    char random[7];
    for (int k = 0; k < 6; ++k) {
        names.seed = names.seed * 6364136223846793005ul + 1442695040888963407ul;
        random[k] = letters[(names.seed >> 33) % (sizeof letters - 1)];
    }
    random[6] = '\0';
    std::snprintf(out, cap, "%s.%s", t.path, random);
}

// A named new file without an old one to take the mode of, now whole, gets
// what the folder gives a new file.
bool open_up(const target& t, const made_file& f) {
    if (t.exists || !f.named) return true;
    return ::fchmod(f.fd, new_file_mode(t.folder)) == 0 || modes_fixed(errno);
}

// Gives the unnamed file a name of its own beside the target: through
// /proc, or by its descriptor where /proc is not mounted.
bool give_name(const target& t, made_file& f) {
    if (f.named) return true;
    for (int tries = 0; tries < 100; ++tries) {
        temp_name(t, f.temp, sizeof f.temp);
        if (link_unnamed(f.fd, f.temp)) {
            f.named = true;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Drops a new file that will not take the old one's place.
void discard(made_file& f) {
    int error = errno;
    ::close(f.fd);
    if (f.named) ::unlink(f.temp);
    errno = error;
}

// The new file while it is written.  Unnamed (O_TMPFILE) where the file
// system allows, so that no one can reach it and a crash leaves nothing
// behind: it is made with 0666 for the kernel to apply the umask or the
// folder's default ACL, as to any new file there.  Named by mkstemp where
// it does not, and then open to its maker alone until it is whole.  It
// gets the old file's owner, group, attributes, flags and mode.  Where it
// cannot be made in a folder that holds a file the user may write, or
// cannot carry all of that, the old file is to be written `in_place`.
replace_result make_new(const target& t, made_file& f, bool& in_place) {
    if (!make_file(t.path, 0666, true, true, f)) {
        in_place = t.exists && (errno == EACCES || errno == EPERM);
        return in_place ? replace_result::done : replace_result::cannot_open;
    }
    in_place = t.exists && !carry_identity(t, f.fd);
    if (in_place) discard(f);
    return replace_result::done;
}

// The new file, whole and on the disk, takes the old one's place in one
// step.  A file that no rename may replace (a mount point, a file on
// another mount than its folder) is to be written `in_place`.
replace_result take_place(target& t, made_file& f, const char* bytes, size_t n, bool& in_place) {
    bool ok = write_fully(f.fd, bytes, n) && ::fsync(f.fd) == 0 && open_up(t, f) && give_name(t, f);
    ok = ::close(f.fd) == 0 && ok;
    if (ok && ::rename(f.temp, t.path) != 0) {
        ok = false;
        in_place = t.exists && (errno == EBUSY || errno == EXDEV);
    }
    if (!ok) {
        if (f.named) ::unlink(f.temp);
        return in_place ? replace_result::done : replace_result::cannot_write;
    }
    release(t);
    return sync_folder(t.folder) ? replace_result::done : replace_result::cannot_write;
}

}  // namespace

// Not every file system syncs a folder: VirtualBox shared folders and CIFS
// before Linux 4.17 say EINVAL, others ENOTSUP or EBADF.  Their names are
// kept as well as they can be; any other failure is one.
bool sync_folder(const char* folder) {
    int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno == EACCES;
    bool ok = ::fsync(dir) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP ||
              errno == EBADF;
    return ::close(dir) == 0 && ok;
}

bool link_unnamed(int fd, const char* name) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != ENOENT) return false;  // no /proc: the descriptor itself, where the user may
    return ::linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0;
}

bool modes_fixed(int error) {
    return error == ENOSYS || error == EPERM || error == ENOTSUP || error == EOPNOTSUPP;
}

// The save, from the name to the disk: the file the name leads to is
// found, opened, locked and its identity read; the bytes go to a new file
// that carries that identity and takes its place, or, where no new file
// may (another hard link, an identity it cannot carry, a folder that takes
// no file, a mount point), over the file itself once its old bytes are
// whole beside it.  In a folder others may write to, a second hard link
// may be someone's trap leading to any file of the user's: the new file
// cuts it, and where none can, nothing is written.
replace_result replace_file(const char* name, const char* bytes, size_t n, bool) {
    target t;
    errno = 0;  // a refusal that no call failed gives no stale reason
    replace_result r = resolve(name, t, false);
    if (r != replace_result::done) return r;
    bool linked = t.exists && t.links > 1;
    bool in_place = linked && !t.shared;
    made_file f;
    if (!in_place) r = make_new(t, f, in_place);
    if (r == replace_result::done && !in_place) r = take_place(t, f, bytes, n, in_place);
    if (in_place && linked && t.shared) {
        errno = EMLINK;  // told as the links it has, the reason it was not written
        r = replace_result::cannot_open;
    } else if (in_place) {
        r = write_in_place(t, name, bytes, n);
    } else if (r == replace_result::done && linked) {
        r = replace_result::link_cut;
    }
    release(t);
    return r;
}
