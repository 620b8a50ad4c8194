/*
 * Implements the callbacks that route the dialogue's console through a buffer_console. A read
 * hands out input from pos, cut down by chunk, by the xorshift piece sizes and by the room
 * offered. Writes to standard output are counted, checked for NUL bytes, and kept only when keep
 * is set; standard error is always appended. Each attach resets the object and registers these
 * callbacks with the object itself as context.
 */
#include "buffer_console.h"

#include <cstring>

namespace {

// xorshift32: the size of the next irregular piece.
size_t irregular_piece(uint32_t& seed, size_t cap) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    // When the low four bits are zero, which is about one read in 16, the piece is the whole room
    // offered. Otherwise it is 1 to 8 bytes.
    return (seed & 15) == 0 ? cap : 1 + (seed >> 4) % 8;
}

size_t read_input(void* ctx, char* buf, size_t cap) {
    auto& c = *static_cast<buffer_console*>(ctx);
    // The output is saved at every read, so a test can see what had been printed when the program
    // stopped to wait for input.
    c.out_at_read = c.out;
    size_t n = c.input.size() - c.pos;
    if (c.chunk != 0 && n > c.chunk) n = c.chunk;
    if (c.irregular != 0 && n > 0) {
        size_t piece = irregular_piece(c.irregular, cap);
        if (n > piece) n = piece;
    }
    if (n > cap) n = cap;
    std::memcpy(buf, c.input.data() + c.pos, n);
    c.pos += n;
    return n;
}

void write_output(void* ctx, const char* bytes, size_t n) {
    auto& c = *static_cast<buffer_console*>(ctx);
    if (n == 0) ++c.empty_writes;
    c.out_bytes += n;
    if (std::memchr(bytes, '\0', n) != nullptr) c.out_had_nul = true;
    if (c.keep) c.out.append(bytes, n);
}

void write_error(void* ctx, const char* bytes, size_t n) {
    static_cast<buffer_console*>(ctx)->err.append(bytes, n);
}
void clear(void* ctx) { ++static_cast<buffer_console*>(ctx)->clears; }
void colors(void* ctx) { ++static_cast<buffer_console*>(ctx)->color_sets; }

}  // namespace

void buffer_console::attach(const std::string& in, size_t chunk_size) {
    *this = buffer_console{};
    input = in;
    chunk = chunk_size;
    console_attach(console_io{read_input, write_output, write_error, clear, colors, this});
}

void buffer_console::attach_as_terminal(const std::string& in) {
    *this = buffer_console{};
    input = in;
    console_io io{read_input, write_output, write_error, clear, colors, this};
    io.out_terminal = true;
    io.err_terminal = true;
    console_attach(io);
}

void buffer_console::attach_irregular(const uint8_t* data, size_t n, uint32_t seed, bool keep_out) {
    attach(std::string(reinterpret_cast<const char*>(data), n));
    // Seed 0 is replaced by 1, because xorshift started from 0 stays at 0 forever.
    irregular = seed != 0 ? seed : 1;
    keep = keep_out;
}
