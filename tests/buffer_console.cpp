/*
 * Backs the dialogue's console with in-memory strings: attach resets input, position and both
 * output buffers, then registers callbacks whose context is this object. Reads hand out input from
 * pos, writes append to out or err, and clear and color requests are only counted.
 */
#include "buffer_console.h"

#include <cstring>

namespace {

size_t read_input(void* ctx, char* buf, size_t cap) {
    auto* c = static_cast<buffer_console*>(ctx);
    // Snapshots the output before the read hands anything out, so a test sees what was shown while
    // input was awaited.
    c->out_at_read = c->out;
    // Once pos reaches the end, n is 0 and the read returns 0.
    size_t n = c->input.size() - c->pos;
    if (c->chunk && n > c->chunk) n = c->chunk;
    if (n > cap) n = cap;
    std::memcpy(buf, c->input.data() + c->pos, n);
    c->pos += n;
    return n;
}

void write_output(void* ctx, const char* bytes, size_t n) { static_cast<buffer_console*>(ctx)->out.append(bytes, n); }
void write_error(void* ctx, const char* bytes, size_t n) { static_cast<buffer_console*>(ctx)->err.append(bytes, n); }
void clear(void* ctx) { ++static_cast<buffer_console*>(ctx)->clears; }
void colors(void* ctx) { ++static_cast<buffer_console*>(ctx)->color_sets; }

}  // namespace

void buffer_console::attach(const std::string& in, size_t chunk_size) {
    input = in;
    pos = 0;
    chunk = chunk_size;
    out.clear();
    err.clear();
    console_attach(console_io{read_input, write_output, write_error, clear, colors, this});
}
