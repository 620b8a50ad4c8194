#include "../platform.h"
#include "replace_file.h"
#include "write_fully.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// The new file while it is written: unnamed (O_TMPFILE) where the file
// system allows, so that a kill or a power cut leaves nothing; elsewhere
// under a temporary name that no name of the row has, "engineer.txt.save-
// Ab3xYz" beside "engineer.txt.save".
struct unnamed_file {
    int fd = -1;
    bool named = false;
    char temp[96];
};

bool create(unnamed_file& f, name_in_row name_of) {
#ifdef O_TMPFILE
    f.fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (f.fd >= 0) return true;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
#endif
    char first[64];
    name_of(0, first, sizeof first);
    std::snprintf(f.temp, sizeof f.temp, "%s-XXXXXX", first);
    f.fd = ::mkstemp(f.temp);
    f.named = f.fd >= 0;
    return f.named;
}

// Gives the whole file the name `name` as well.  A taken name, a link
// that leads nowhere included, fails with EEXIST: link never follows or
// replaces what it finds.
bool link_as(const unnamed_file& f, const char* name) {
    if (f.named) return ::link(f.temp, name) == 0;
    return link_unnamed(f.fd, name);
}

// A failure other than a taken name would be the same for every name, so
// it ends the search.
new_file_result take_first_free(const unnamed_file& f, name_in_row name_of, int count, int& chosen) {
    for (int number = 0; number < count; ++number) {
        char name[64];
        name_of(number, name, sizeof name);
        if (link_as(f, name)) {
            chosen = number;
            return new_file_result::done;
        }
        if (errno != EEXIST) return new_file_result::failed;
    }
    return new_file_result::exists;
}

}  // namespace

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

new_file_result write_new_file(name_in_row name_of, int count, const char* bytes, size_t n, int& chosen) {
    unnamed_file f;
    if (!create(f, name_of)) return new_file_result::failed;
    // The umask may have taken the owner's own rights away.
    bool whole = (::fchmod(f.fd, 0600) == 0 || modes_fixed(errno)) && write_fully(f.fd, bytes, n) &&
                 ::fsync(f.fd) == 0;
    new_file_result made = whole ? take_first_free(f, name_of, count, chosen) : new_file_result::failed;
    // Once synced the bytes are on the disk; what closing says changes
    // nothing of that.
    ::close(f.fd);
    if (f.named) ::unlink(f.temp);
    // Whole and on the disk, the copy keeps its name even where the folder
    // could not be synced, and is told by it: the name is where the records
    // are now, and the file system writes it out with the folder later.
    if (made == new_file_result::done) sync_folder(".");
    return made;
}
