#pragma once

// The dialogue's console over byte buffers, for tests in-process.

#include <string>
#include <vector>

#include "app/console.h"

struct buffer_console {
    std::string input;
    size_t pos = 0;
    size_t chunk = 0;  // hand input out this many bytes a read; 0: all at once
    std::string out;
    std::string err;
    int clears = 0;
    int color_sets = 0;
    std::string out_at_read;  // the output as it stood when the last read waited

    // Attaches this console to the dialogue, with `input` to be read.
    void attach(const std::string& in, size_t chunk_size = 0);
};
