/*
 * Lists the working folder's entries whose long names begin with a prefix, and compares a file's
 * contents with bytes in memory. `names_beginning` returns matching names sorted by byte value.
 * `own_files_beginning` counts plain matching files and passes each one, with its size and last
 * write time in seconds since 1970, to `keep_newest`. `holds_same_bytes` reports a file as
 * missing, the same, or other.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text/newest_files.h"
#include "platform/windows/win32.h"

namespace {

int by_bytes(const void* a, const void* b) {
    return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

}  // namespace

size_t names_beginning(const char* prefix, file_name* names, size_t max) {
    char pattern[MAX_PATH];
    std::snprintf(pattern, sizeof pattern, "%s*", prefix);
    WIN32_FIND_DATAA e;
    HANDLE h = FindFirstFileExA(pattern, FindExInfoBasic, &e, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return 0;
    size_t found = 0, len = std::strlen(prefix);
    do {
        // A pattern also matches the short 8.3 names: the long one decides.
        if (std::strncmp(e.cFileName, prefix, len) != 0) continue;
        size_t n = std::strlen(e.cFileName);
        // A name too long for a slot is skipped, never cut short.
        if (n >= sizeof names[found]) continue;
        std::memcpy(names[found++], e.cFileName, n + 1);
    } while (found < max && FindNextFileA(h, &e));
    FindClose(h);
    std::qsort(names, found, sizeof names[0], by_bytes);
    return found;
}

namespace {

// A FILETIME counts 100 ns from 1601; the notices count seconds from 1970.
long long unix_seconds(const FILETIME& t) {
    unsigned long long ticks =
        (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // 11644473600 is the number of seconds from 1601 to 1970: a FILETIME of 116444736000000000
    // ticks gives 0.
    return static_cast<long long>(ticks / 10000000ull) - 11644473600ll;
}

}  // namespace

// The console has one user: a plain file (no folder, no reparse point) is
// the user's own.
size_t own_files_beginning(const char* prefix, own_file* files, size_t max, size_t& total) {
    total = 0;
    char pattern[MAX_PATH];
    std::snprintf(pattern, sizeof pattern, "%s*", prefix);
    WIN32_FIND_DATAA e;
    HANDLE h = FindFirstFileExA(pattern, FindExInfoBasic, &e, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return 0;
    size_t kept = 0, len = std::strlen(prefix);
    do {
        if (std::strncmp(e.cFileName, prefix, len) != 0) continue;
        if (e.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        size_t n = std::strlen(e.cFileName);
        if (n >= sizeof(file_name)) continue;
        // Every eligible file is counted, even when `max` is 0, so the caller learns the full
        // number while keeping none.
        ++total;
        if (max == 0) continue;
        own_file f;
        std::memcpy(f.name, e.cFileName, n + 1);
        // The two 32-bit halves form the size: high 1 and low 0 give 4 GiB.
        f.size = (static_cast<unsigned long long>(e.nFileSizeHigh) << 32) | e.nFileSizeLow;
        f.modified = unix_seconds(e.ftLastWriteTime);
        keep_newest(f, files, max, kept);
    } while (FindNextFileA(h, &e));
    FindClose(h);
    return kept;
}

same_bytes holds_same_bytes(const char* name, const char* bytes, size_t n) {
    // The link flag opens a reparse point itself, not what it points to.
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? same_bytes::missing
                                                                      : same_bytes::other;
    }
    LARGE_INTEGER size;
    // A size other than `n` means other without reading anything; an empty file against `n` of 0
    // means same.
    bool same = GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size) &&
                static_cast<unsigned long long>(size.QuadPart) == n;
    char piece[4096];
    for (size_t at = 0; same && at < n;) {
        DWORD want = n - at < sizeof piece ? static_cast<DWORD>(n - at) : sizeof piece;
        DWORD r = 0;
        // A read that fails or returns nothing before `n` bytes ends the loop as other.
        same = ReadFile(h, piece, want, &r, nullptr) && r > 0 &&
               std::memcmp(piece, bytes + at, r) == 0;
        at += r;
    }
    CloseHandle(h);
    return same ? same_bytes::same : same_bytes::other;
}
