#include "../platform.h"
#include "replace_file.h"
#include "write_fully.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// O_EXCL refuses any name that is taken, a link included, even one that
// leads nowhere: nothing that exists is opened, emptied or written through.
whole_file write_whole_file(const char* path, const char* folder, const char* bytes, size_t n) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {errno == EEXIST ? new_file_result::exists : new_file_result::failed, false};
    // The umask may have taken the owner's own rights away.
    bool ok = (::fchmod(fd, 0600) == 0 || modes_fixed(errno)) && write_fully(fd, bytes, n) &&
              ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(path);
        return {new_file_result::failed, false};
    }
    // Whole and on the disk, the file stays even where its name may not.
    return {sync_folder(folder) ? new_file_result::done : new_file_result::failed, true};
}

new_file_result write_new_file(const char* name, const char* bytes, size_t n) {
    return write_whole_file(name, ".", bytes, n).result;
}
