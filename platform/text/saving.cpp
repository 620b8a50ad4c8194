#include "platform/text/saving.h"

#include <cerrno>
#include <cstdio>

namespace {

struct kept_file {
    char old[largest_kept_file];
};

kept_file kept;

}  // namespace

replace_result rewrite_in_place(const in_place_calls& calls, unsigned long long size,
                                const char* bytes, size_t n, bool text) {
    if (size > sizeof kept.old) {
        errno = EFBIG;  // the reason told: a file too large to be written over
        return replace_result::cannot_open;
    }
    size_t old_size = static_cast<size_t>(size);
    if (!calls.read_old(calls.file, kept.old, old_size)) return replace_result::cannot_write;
    bool copied = calls.keep_old(calls.file, kept.old, old_size);
    if (calls.put(calls.file, bytes, n, text)) {
        if (copied) calls.drop_old(calls.file);
        return replace_result::done;
    }
    // A file not written back whole has its old bytes in the copy alone.
    if (calls.put(calls.file, kept.old, old_size, false) && copied) calls.drop_old(calls.file);
    return replace_result::cannot_write;
}

void backup_name(const char* base, int number, char* name, size_t cap) {
    if (number == 0) {
        std::snprintf(name, cap, "%s~", base);
    } else {
        std::snprintf(name, cap, "%s~%d", base, number);
    }
}

// Backups take the first free names of the row, so the search ends at the
// first name that nothing has.
bool backup_holding(const char* base, const char* bytes, size_t n, char* name, size_t cap) {
    for (int number = 0; number < backup_names; ++number) {
        backup_name(base, number, name, cap);
        same_bytes found = holds_same_bytes(name, bytes, n);
        if (found == same_bytes::same) return true;
        if (found == same_bytes::missing) return false;
    }
    return false;
}
