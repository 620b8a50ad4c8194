#pragma once

// The terminal device's reads and writes: standard input read once it has
// something (the ending signals acted on while it waits), and the
// program's GBK text written as it is or converted for the terminal.
// The device's state is the terminal's own (terminal_state.h): each step
// is handed it.

#include <sys/ioctl.h>

#include <cstddef>

#include "platform/posix/iconv_text.h"

struct terminal_device {
    iconv_t to_terminal = no_iconv;    // GBK -> the terminal's charset
    iconv_t from_terminal = no_iconv;  // the terminal's charset -> GBK
    bool convert_out = false;          // standard output is that terminal
    bool convert_err = false;          // standard error is that terminal
    bool utf8 = false;                 // the terminal's charset is UTF-8
    bool pad_columns = false;          // it shows box pieces in one column
    bool in_tty = false;
    bool out_tty = false;
    bool err_tty = false;
    // Typed in a double-byte charset, which the kernel's line editing
    // erases a byte at a time.
    bool double_byte_typing = false;
    // A failed write to standard output is only remembered: the dialogue
    // goes on, and the exit status tells it at the end.
    bool stdout_failed = false;
};

void write_all(terminal_device& device, int fd, const char* p, size_t n);

// Writes GBK text in the terminal's charset.  A byte that is not GBK (a
// loaded field may hold anything) shows as '?'.
void write_converted(terminal_device& device, int fd, const char* bytes, size_t n);

// What standard input has now, at most `cap` bytes; 0 at its end.
size_t read_stdin(const terminal_device& device, char* buf, size_t cap);

// The same within `timeout_ms` (-1: as long as it takes); -1 when nothing
// came in that time or a signal cut the wait short.
long read_stdin_within(const terminal_device& device, char* buf, size_t cap, int timeout_ms);

// The window's size now (standard output's terminal); all 0 when unknown.
winsize window_size();
// Its columns.
int terminal_columns();

// GBK text as the terminal is sent it, into `out`; for a line of text,
// far shorter than the converter's buffer.
size_t shown_on_terminal(const terminal_device& device, const char* gbk, size_t n, char* out,
                         size_t cap);
