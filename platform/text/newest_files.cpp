/*
 * Keeps a bounded array of files newest first, placing each new file by one sorted insertion.
 */
#include "platform/text/newest_files.h"

#include <cstring>

namespace {

bool newer(const own_file& a, const own_file& b) {
    if (a.modified != b.modified) return a.modified > b.modified;
    return std::strcmp(a.name, b.name) < 0;
}

}  // namespace

void keep_newest(const own_file& f, own_file* files, size_t max, size_t& kept) {
    size_t at = kept;
    while (at > 0 && newer(f, files[at - 1])) --at;
    // A file no newer than any of the `max` kept ones finds no place and is dropped.
    if (at >= max) return;
    size_t last = kept < max ? kept : max - 1;
    for (size_t k = last; k > at; --k) files[k] = files[k - 1];
    files[at] = f;
    if (kept < max) ++kept;
}
