#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>
#include <cstring>

#include "platform/posix/replace_file.h"

namespace {

// The ACLs are kept by the kernel as these attributes, so copying the
// attributes copies the access ACL without an ACL library.
const char access_acl[] = "system.posix_acl_access";
const char default_acl[] = "system.posix_acl_default";

// The kernel's limits for the list of names and for one value.
struct attribute_copy {
    char names[65536];
    char value[65536];
};

attribute_copy copy;

bool unsupported(int error) { return error == ENOTSUP || error == ENODATA; }

// Copies every attribute the user may read from the old file to the new
// one.  A folder with a default ACL gives a new file an ACL of its own;
// when the old file had none, that one goes.
bool copy_attributes(const char* path, int fd) {
    ssize_t len = ::llistxattr(path, copy.names, sizeof copy.names);
    if (len < 0 && errno != ENOTSUP) return false;
    bool acl = false;
    for (ssize_t at = 0; at < len; at += static_cast<ssize_t>(std::strlen(copy.names + at)) + 1) {
        const char* name = copy.names + at;
        ssize_t size = ::lgetxattr(path, name, copy.value, sizeof copy.value);
        if (size < 0 || ::fsetxattr(fd, name, copy.value, static_cast<size_t>(size), 0) != 0)
            return false;
        acl = acl || std::strcmp(name, access_acl) == 0;
    }
    return acl || ::fremovexattr(fd, access_acl) == 0 || unsupported(errno);
}

#ifdef FS_IOC_GETFLAGS
// The inode flags (chattr's) that say how the file's content is kept and
// used.  Not immutable nor append-only, as a file with either is never
// replaced; nor what the file system keeps for itself (extents, inline
// data, encryption).
const int carried_flags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                          FS_NOATIME_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL |
                          FS_NOCOMP_FL | FS_DAX_FL;

bool no_flags_here(int error) {
    return error == ENOTTY || error == ENOTSUP || error == EOPNOTSUPP || error == EINVAL ||
           error == ENOSYS;
}

// Where the file system has inode flags, the new file gets the old one's;
// the ones it inherited from the folder and the old file lacks go.
bool carry_flags(int old_fd, int fd) {
    int old = 0, now = 0;
    if (::ioctl(old_fd, FS_IOC_GETFLAGS, &old) != 0) return no_flags_here(errno);
    if (::ioctl(fd, FS_IOC_GETFLAGS, &now) != 0)
        return no_flags_here(errno) && (old & carried_flags) == 0;
    int wanted = (now & ~carried_flags) | (old & carried_flags);
    return wanted == now || ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0;
}
#else
bool carry_flags(int, int) { return true; }
#endif

// The kernel's form of an ACL: a version, then entries of a tag, the
// rights and an id, little-endian.
const size_t acl_header = 4, acl_entry = 8;
enum acl_tag { user_obj = 0x01, group_obj = 0x04, mask = 0x10, other = 0x20 };

unsigned acl_u16(const char* p) {
    return static_cast<unsigned char>(p[0]) |
           static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8;
}

}  // namespace

namespace {

// A file system that keeps modes or owners fixed (FAT, many FUSE mounts)
// gives the new file what it gives: taken where it lets no one do more
// than the old file did.
bool mode_set(const target& t, int fd, mode_t mode) {
    if (::fchmod(fd, mode) == 0) return true;
    int error = errno;
    struct stat st;
    bool safe = modes_fixed(error) && ::fstat(fd, &st) == 0 && (st.st_mode & 07777 & ~t.mode) == 0;
    errno = error;
    return safe;
}

// An owner or group the new file could not be given, yet already has, is
// as good as given.
bool owner_set(const target& t, int fd) {
    if (::fchown(fd, t.owner, t.group) == 0) return true;
    int error = errno;
    struct stat st;
    bool same =
        modes_fixed(error) && ::fstat(fd, &st) == 0 && st.st_uid == t.owner && st.st_gid == t.group;
    errno = error;
    return same;
}

}  // namespace

// No one but root may read the new file while it changes hands: until it
// has the old file's owner, group and ACL, only its owner may write it
// (which the user attributes need).  The mode, set last, is then the
// ACL's own, and grants no more than the old file did at any moment.
bool carry_identity(const target& t, int fd) {
    return mode_set(t, fd, S_IWUSR) && owner_set(t, fd) && copy_attributes(t.path, fd) &&
           carry_flags(t.fd, fd) && mode_set(t, fd, t.mode);
}

// With a default ACL the kernel applies no umask: the new file's owner,
// group (or mask) and other rights are the ACL's, less execution.
mode_t new_file_mode(const char* folder) {
    ssize_t len = ::getxattr(folder, default_acl, copy.value, sizeof copy.value);
    if (len > static_cast<ssize_t>(acl_header)) {
        unsigned rights[0x21] = {};
        bool masked = false;
        for (size_t at = acl_header; at + acl_entry <= static_cast<size_t>(len); at += acl_entry) {
            unsigned tag = acl_u16(copy.value + at);
            if (tag <= other) rights[tag] = acl_u16(copy.value + at + 2) & 6;
            masked = masked || tag == mask;
        }
        return static_cast<mode_t>(rights[user_obj] << 6 | rights[masked ? mask : group_obj] << 3 |
                                   rights[other]);
    }
    mode_t umask = ::umask(0);
    ::umask(umask);
    return 0666 & ~umask;
}
