#include <dirent.h>

#include <cstdlib>
#include <cstring>

#include "../platform.h"

namespace {

int by_bytes(const void* a, const void* b) {
    return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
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
