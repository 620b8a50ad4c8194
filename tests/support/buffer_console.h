#pragma once

// The dialogue's console over byte buffers, for the tests and the fuzzers.
//
// A read hands out every byte it is offered while the input lasts, up to
// the room offered, unless `chunk` or `irregular` cut it shorter.  So a
// reader that offers more room than its buffer has writes past that buffer
// as soon as the input is long enough, where the sanitizers see it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/console.h"

struct buffer_console {
    std::string input;
    size_t pos = 0;          // bytes of `input` handed out so far
    size_t chunk = 0;        // at most this many bytes a read; 0: no limit
    uint32_t irregular = 0;  // nonzero: 1 to 8 bytes a read, now and then
                             // all that fits, in a pattern seeded by it
    bool keep = true;        // keep standard output in `out`, or only count it

    std::string out;       // standard output, when kept
    size_t out_bytes = 0;  // all bytes of standard output
    bool out_had_nul = false;
    size_t empty_writes = 0;  // writes of no bytes at all
    std::string err;          // standard error, always kept
    int clears = 0;
    int color_sets = 0;
    std::string out_at_read;  // the output as it stood when the last read waited

    // Makes this console, with `in` to be read, the dialogue's console.
    void attach(const std::string& in, size_t chunk_size = 0);

    // The same, as the console of a terminal: standard output is one.
    void attach_as_terminal(const std::string& in);

    // The same with the irregular pieces of the fuzzers.
    void attach_irregular(const uint8_t* data, size_t n, uint32_t seed, bool keep_out);
};
