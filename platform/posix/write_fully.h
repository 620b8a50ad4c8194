#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

using write_function = ssize_t (*)(int fd, const void* p, size_t n);

// Writes all `n` bytes with `write_fn`, through interrupted and partial
// writes.  Returns false when the descriptor refuses them.
inline bool write_fully_with(write_function write_fn, int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write_fn(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

inline bool write_fully(int fd, const char* p, size_t n) {
    return write_fully_with(::write, fd, p, n);
}
