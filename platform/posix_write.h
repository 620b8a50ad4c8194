#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Writes all `n` bytes, through interrupted and partial writes.  Returns
// false when the descriptor refuses them.
inline bool write_fully(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}
