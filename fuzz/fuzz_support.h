#pragma once

// What both fuzz targets share: a private working directory, whole-file
// reads and writes, and the byte-buffer console of the tests.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/console.h"
#include "buffer_console.h"

// Reports a broken invariant and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fuzz_fail(const char* what, const char* file, int line);

#define FUZZ_CHECK(cond)                                   \
    do {                                                   \
        if (!(cond)) fuzz_fail(#cond, __FILE__, __LINE__); \
    } while (0)

// Creates a new directory under $TMPDIR (or /tmp), makes it the working
// directory for good, and removes it with its files when the process exits.
// libFuzzer reads its arguments only after this, so the relative paths
// among them (corpus folders, inputs to rerun, -artifact_prefix, -dict) are
// made absolute first, and the artifacts go to the folder the run started
// in unless told otherwise.
void enter_private_directory(int* argc, char*** argv);

// The lowest file descriptor not in use: taken before a run and compared
// after it, it shows a file the program left open.
int lowest_free_fd();

// Fails the run when the working directory holds any file but "engineer.txt"
// and "report.txt" (a temporary copy left behind by a save, say) or when the
// lowest free file descriptor is no longer `free_fd_before`.
void check_directory_clean(int free_fd_before);

void write_whole_file(const char* name, const uint8_t* data, size_t n);

// False when the file does not exist.
bool read_whole_file(const char* name, std::string& out);

void remove_file(const char* name);

// The fuzzers play their input through the tests' `buffer_console`, in
// pieces of irregular size so that every token may arrive split.
void attach_buffer_console(buffer_console& c, const uint8_t* input, size_t n, bool keep);

inline void attach_buffer_console(buffer_console& c, const std::string& input, bool keep) {
    attach_buffer_console(c, reinterpret_cast<const uint8_t*>(input.data()), input.size(), keep);
}
