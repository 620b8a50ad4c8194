#include "platform/posix/terminal_io.h"

#include "platform/text/columns.h"
#include "platform/text/utf8.h"
#include "platform/posix/foreground_check.h"
#include "platform/posix/signals.h"
#include "platform/posix/write_fully.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// The fillers are a space or a box-drawing line (U+2500 to U+2501).
void put_utf8(converted_output& out, char32_t cp) {
    if (cp == 0) return;
    if (cp < 0x80) {
        char c = static_cast<char>(cp);
        out.put(&c, 1);
        return;
    }
    char bytes[3] = {static_cast<char>(0xE0 | (cp >> 12)),
                     static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (cp & 0x3F))};
    out.put(bytes, sizeof bytes);
}

// On a UTF-8 terminal a character that shows in one column gets a second
// one, as the GBK console gives it.
void pad_column(converted_output& out, const char* converted, size_t len) {
    char32_t filler =
        second_column_filler(decode_utf8(reinterpret_cast<const unsigned char*>(converted), len));
    put_utf8(out, filler);
}

// Before each piece to the terminal: a long listing stopped halfway and
// continued in the background writes no more of it there.
ssize_t write_in_front(int fd, const void* p, size_t n) {
    wait_until_in_front(SIGTTOU);
    return write_dialogue(fd, p, n);
}

// Every byte the dialogue writes passes here, with the foreground check where it goes to the
// terminal.
write_function writer_for(const terminal_device& device, int fd) {
    bool tty = (fd == STDOUT_FILENO && device.out_tty) || (fd == STDERR_FILENO && device.err_tty);
    return tty ? write_in_front : write_dialogue;
}

}  // namespace

void write_all(terminal_device& device, int fd, const char* p, size_t n) {
    if (!write_fully_with(writer_for(device, fd), fd, p, n) && fd == STDOUT_FILENO)
        device.stdout_failed = true;
}

void write_converted(terminal_device& device, int fd, const char* bytes, size_t n) {
    converted_output out(fd, writer_for(device, fd));
    put_gbk_text(out, device.to_terminal, bytes, n, device.pad_columns ? pad_column : nullptr);
    out.flush();
    if (!out.ok && fd == STDOUT_FILENO) device.stdout_failed = true;
}

size_t read_stdin(const terminal_device& device, char* buf, size_t cap) {
    for (;;) {
        long r = read_stdin_within(device, buf, cap, -1);
        if (r >= 0) return static_cast<size_t>(r);
    }
}

long read_stdin_within(const terminal_device& device, char* buf, size_t cap, int timeout_ms) {
    if (wait_for_input(STDIN_FILENO, timeout_ms) != wait_result::ready) return -1;
    ssize_t r = read_dialogue(STDIN_FILENO, buf, cap);
    if (r < 0 && errno == EINTR) return -1;
    if (r <= 0) end_if_signalled(device.in_tty ? STDIN_FILENO : -1);
    return r > 0 ? static_cast<long>(r) : 0;
}

winsize window_size() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return winsize{};
    return size;
}

int terminal_columns() { return window_size().ws_col; }

size_t shown_on_terminal(const terminal_device& device, const char* gbk, size_t n, char* out,
                         size_t cap) {
    if (!device.convert_out) {
        if (n > cap) n = cap;
        std::memcpy(out, gbk, n);
        return n;
    }
    converted_output converted(-1);  // never flushed: the text fits its buffer
    put_gbk_text(converted, device.to_terminal, gbk, n, device.pad_columns ? pad_column : nullptr);
    size_t len = converted.len < cap ? converted.len : cap;
    std::memcpy(out, converted.buf, len);
    return len;
}
