#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32.h"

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
        if (n >= sizeof names[found]) continue;
        std::memcpy(names[found++], e.cFileName, n + 1);
    } while (found < max && FindNextFileA(h, &e));
    FindClose(h);
    std::qsort(names, found, sizeof names[0], by_bytes);
    return found;
}
