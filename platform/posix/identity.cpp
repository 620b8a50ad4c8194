#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "replace_file.h"

namespace {

// The access ACL is kept by the kernel as this attribute, so copying the
// attributes copies it without an ACL library.
const char access_acl[] = "system.posix_acl_access";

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

}  // namespace

// No one but root may read the new file while it changes hands: until it
// has the old file's owner, group and ACL, only its owner may write it
// (which the user attributes need).  The mode, set last, is then the
// ACL's own, and grants no more than the old file did at any moment.
bool carry_identity(const target& t, int fd) {
    return ::fchmod(fd, S_IWUSR) == 0 && ::fchown(fd, t.owner, t.group) == 0 &&
           copy_attributes(t.path, fd);
}
