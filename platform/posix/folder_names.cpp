#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/text/newest_files.h"

namespace {

int by_bytes(const void* a, const void* b) {
    return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// The user's own regular file with one name: what no one else can plant,
// change or take away.
bool own_regular(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

bool equal_bytes(int fd, const char* bytes, size_t n) {
    char piece[4096];
    for (size_t at = 0; at < n;) {
        size_t want = n - at < sizeof piece ? n - at : sizeof piece;
        ssize_t r = ::read(fd, piece, want);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || std::memcmp(piece, bytes + at, static_cast<size_t>(r)) != 0) return false;
        at += static_cast<size_t>(r);
    }
    char more;
    return ::read(fd, &more, 1) == 0;
}

}  // namespace

size_t names_beginning(const char* prefix, file_name* names, size_t max) {
    DIR* folder = ::opendir(".");
    if (!folder) return 0;
    size_t found = 0, len = std::strlen(prefix);
    while (const dirent* e = ::readdir(folder)) {
        if (found == max) break;
        if (std::strncmp(e->d_name, prefix, len) != 0) continue;
        size_t n = std::strlen(e->d_name);
        if (n >= sizeof names[found]) continue;
        std::memcpy(names[found++], e->d_name, n + 1);
    }
    ::closedir(folder);
    std::qsort(names, found, sizeof names[0], by_bytes);
    return found;
}

// Every name is looked at, so that no number of names planted by others
// hides the user's own files.  Only the entries are looked at: no file
// is opened.
size_t own_files_beginning(const char* prefix, own_file* files, size_t max, size_t& total) {
    total = 0;
    DIR* folder = ::opendir(".");
    if (!folder) return 0;
    size_t kept = 0, len = std::strlen(prefix);
    while (const dirent* e = ::readdir(folder)) {
        if (std::strncmp(e->d_name, prefix, len) != 0) continue;
        struct stat st;
        if (::fstatat(::dirfd(folder), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        size_t n = std::strlen(e->d_name);
        if (!own_regular(st) || n >= sizeof(file_name)) continue;
        ++total;
        if (max == 0) continue;
        own_file f;
        std::memcpy(f.name, e->d_name, n + 1);
        f.size = static_cast<unsigned long long>(st.st_size);
        f.modified = static_cast<long long>(st.st_mtime);
        keep_newest(f, files, max, kept);
    }
    ::closedir(folder);
    return kept;
}

// Opened without following a link and without waiting on a pipe.
same_bytes holds_same_bytes(const char* name, const char* bytes, size_t n) {
    int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? same_bytes::missing : same_bytes::other;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && own_regular(st) &&
                static_cast<unsigned long long>(st.st_size) == n && equal_bytes(fd, bytes, n);
    ::close(fd);
    return same ? same_bytes::same : same_bytes::other;
}
