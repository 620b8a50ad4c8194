#pragma once

// The dialogue's console as a record of functions: reads, writes, clearing.

#include <cstddef>

// Where the dialogue's bytes come from and go to.  The program attaches the
// real console; tests and fuzzers attach byte buffers.  All text is GBK here;
// any conversion for the terminal happens behind `write` and `read`.
struct console_io {
    // Fills `buf` with up to `cap` bytes of input and returns how many;
    // 0 means the input has ended.
    size_t (*read)(void* ctx, char* buf, size_t cap);
    // Takes whole GBK characters only: a lead byte is cut off from its
    // trail byte only where the text itself ends on a lone lead byte.
    void (*write)(void* ctx, const char* bytes, size_t n);
    void (*error)(void* ctx, const char* bytes, size_t n);  // standard error
    void (*clear)(void* ctx);                               // may be null: nothing to clear
    void (*colors)(void* ctx);                              // may be null: no colours to set
    void* ctx;
    // Standard output is a terminal or console: an error shown there starts
    // on a line of its own.
    bool out_terminal = false;
    // Standard error is a terminal or console: outside data in an error
    // shows as whole characters only.
    bool err_terminal = false;
    // Set only where a person types at a terminal (standard input and output
    // both the terminal or console); null otherwise, and nothing that only
    // helps a person happens.
    int (*rows)(void* ctx) = nullptr;           // the window's rows now, 0 when unknown
    int (*columns)(void* ctx) = nullptr;        // its columns, 0 when unknown
    bool (*keys_waiting)(void* ctx) = nullptr;  // typed keys are there, not yet read
};
