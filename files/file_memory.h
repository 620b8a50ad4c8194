#pragma once

#include <cstddef>
#include <cstring>

#include "roster/engineer.h"

// What this run last read from or wrote to the data file: the records a
// load took or a save wrote, byte for byte.  A save that finds the file
// holding anything else (never loaded, loaded in part, changed by another
// program since) has records before it that the person has not seen.
class file_memory {
public:
    // The file was read or written as these `n` bytes, at most ten records.
    void remember(const char* bytes, size_t n) {
        known_ = n <= sizeof bytes_;
        size_ = known_ ? n : 0;
        if (known_) std::memcpy(bytes_, bytes, n);
    }

    // True when the file was last seen holding exactly these bytes.
    bool holds(const char* bytes, size_t n) const {
        return known_ && n == size_ && std::memcmp(bytes, bytes_, n) == 0;
    }

private:
    bool known_ = false;  // nothing was read or written yet
    size_t size_ = 0;
    char bytes_[sizeof(engineer) * MAX_ENGINEERS];
};
