#include "platform.h"
#include "columns.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

namespace {

const UINT gbk = 936;
const WORD green_on_black = 0x0A;

struct terminal_state {
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE err = INVALID_HANDLE_VALUE;
    bool out_console = false;
    bool pad_columns = false;  // the console's code page is not 936
    bool in_console = false;
    bool err_console = false;
    // The console's own attributes, put back when the dialogue is over.
    WORD original_attributes = 0;
    bool colored = false;
    // A GBK lead byte at the end of one write whose trail byte comes with
    // the next.
    char pending_lead = 0;
    bool has_pending_lead = false;
    // Typed input already converted to GBK and not yet handed out.
    char typed[2048];
    size_t typed_pos = 0;
    size_t typed_len = 0;
    // A high surrogate at the end of one console read; its low half comes
    // with the next.
    wchar_t high_surrogate = 0;
};

terminal_state term;

bool is_console(HANDLE h) {
    DWORD mode;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

bool is_lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool is_trail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// The length of the GBK character at `p`: 2 for a lead byte with its trail,
// 1 otherwise (a lead byte without a valid trail is a character of its own
// that shows as '?'); 0 when a lead byte is the last of the `n` bytes.
size_t gbk_char_length(const char* p, size_t n) {
    if (!is_lead(static_cast<unsigned char>(p[0]))) return 1;
    if (n < 2) return 0;
    return is_trail(static_cast<unsigned char>(p[1])) ? 2 : 1;
}

// UTF-16 collected for one WriteConsoleW.
struct wide_text {
    HANDLE h;
    wchar_t buf[1024];
    DWORD len = 0;

    explicit wide_text(HANDLE handle) : h(handle) {}

    void flush() {
        const wchar_t* p = buf;
        while (len > 0) {
            DWORD done = 0;
            if (!WriteConsoleW(h, p, len, &done, nullptr) || done == 0) break;
            p += done;
            len -= done;
        }
        len = 0;
    }

    // Appends one GBK character; one that code page 936 cannot show is '?'.
    // A console that does not lay text out as code page 936 shows some of
    // GBK's characters in one column; they get a second, so that the
    // menu's frame still closes.
    void put(const char* c, size_t n) {
        if (len + 3 > sizeof buf / sizeof buf[0]) flush();
        int w = MultiByteToWideChar(gbk, MB_ERR_INVALID_CHARS, c, static_cast<int>(n), buf + len, 2);
        if (w <= 0) {
            buf[len] = L'?';
            w = 1;
        }
        char32_t filler = n == 2 && w == 1 && term.pad_columns ? second_column_filler(buf[len]) : 0;
        len += static_cast<DWORD>(w);
        if (filler != 0) buf[len++] = static_cast<wchar_t>(filler);
    }
};

// Shows GBK bytes on a console as the characters they are, whatever code
// page the console window has.  With `keep_partial` a lead byte at the end
// waits for its trail byte from the next write.
void write_console(HANDLE h, const char* bytes, size_t n, bool keep_partial) {
    wide_text out(h);
    size_t i = 0;
    if (term.has_pending_lead && keep_partial && n > 0) {
        char pair[2] = {term.pending_lead, bytes[0]};
        term.has_pending_lead = false;
        bool whole = is_trail(static_cast<unsigned char>(bytes[0]));
        out.put(pair, whole ? 2 : 1);
        i = whole ? 1 : 0;
    }
    while (i < n) {
        size_t len = gbk_char_length(bytes + i, n - i);
        if (len == 0 && keep_partial) {
            term.pending_lead = bytes[i];
            term.has_pending_lead = true;
            break;
        }
        if (len == 0) len = 1;
        out.put(bytes + i, len);
        i += len;
    }
    out.flush();
}

// A redirected stream stays in text mode, so each "\n" reaches the file
// or pipe as CR LF.
bool write_stream(FILE* f, const char* bytes, size_t n) {
    bool ok = std::fwrite(bytes, 1, n, f) == n;
    return std::fflush(f) == 0 && ok;
}

// Remembered for the exit status; the dialogue goes on.
bool stdout_failed = false;

void write_out(void*, const char* bytes, size_t n) {
    if (term.out_console) {
        write_console(term.out, bytes, n, true);
    } else if (!write_stream(stdout, bytes, n)) {
        stdout_failed = true;
    }
}

void write_error(void*, const char* bytes, size_t n) {
    if (term.err_console) {
        write_console(term.err, bytes, n, false);
    } else {
        write_stream(stderr, bytes, n);
    }
}

// Redirected input is GBK bytes as they are; standard input is in binary
// mode, so CR and 0x1A arrive too.  _read returns what a pipe has now
// instead of waiting for a full buffer.
size_t read_raw(void*, char* buf, size_t cap) {
    unsigned int want = cap > 65536 ? 65536u : static_cast<unsigned int>(cap);
    int r = _read(_fileno(stdin), buf, want);
    return r > 0 ? static_cast<size_t>(r) : 0;
}

bool is_high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void add_typed(char c) { term.typed[term.typed_len++] = c; }

// Adds one UTF-16 unit of typed text as GBK.  A character GBK lacks (every
// surrogate pair among them) becomes '?', never a look-alike.
void add_typed_unit(wchar_t c) {
    if (term.high_surrogate != 0) {
        term.high_surrogate = 0;
        add_typed('?');
        if (is_low_surrogate(c)) return;
    }
    if (is_high_surrogate(c)) {
        term.high_surrogate = c;
        return;
    }
    char bytes[2];
    BOOL defaulted = FALSE;
    int n = is_low_surrogate(c) ? 0
                                : WideCharToMultiByte(gbk, WC_NO_BEST_FIT_CHARS, &c, 1, bytes,
                                                      sizeof bytes, nullptr, &defaulted);
    if (n <= 0 || defaulted) {
        add_typed('?');
        return;
    }
    for (int i = 0; i < n; ++i) add_typed(bytes[i]);
}

// Reads one batch of typed text into `term.typed`.  False when the input
// has ended: the console is gone, or the user typed Ctrl+Z at the start of
// a line, which ends console input on Windows.
bool read_console_batch() {
    wchar_t wide[512];
    DWORD got = 0;
    if (!ReadConsoleW(term.in, wide, sizeof wide / sizeof wide[0], &got, nullptr) || got == 0) {
        return false;
    }
    if (wide[0] == 0x1A) return false;
    term.typed_pos = term.typed_len = 0;
    for (DWORD i = 0; i < got; ++i) add_typed_unit(wide[i]);
    return true;
}

size_t read_typed(void*, char* buf, size_t cap) {
    while (term.typed_pos == term.typed_len) {
        if (!read_console_batch()) return 0;
    }
    size_t n = term.typed_len - term.typed_pos;
    if (n > cap) n = cap;
    std::memcpy(buf, term.typed + term.typed_pos, n);
    term.typed_pos += n;
    return n;
}

DWORD screen_cells(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    return static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
}

// Empties the whole screen buffer in the current colours and puts the
// cursor at the top left corner.
void clear_console(void*) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(term.out, &info)) return;
    COORD origin = {0, 0};
    DWORD done;
    FillConsoleOutputCharacterW(term.out, L' ', screen_cells(info), origin, &done);
    FillConsoleOutputAttribute(term.out, info.wAttributes, screen_cells(info), origin, &done);
    SetConsoleCursorPosition(term.out, origin);
}

// Light green on black for the whole screen buffer, the text already shown
// included, and for everything written after.
void color_console(void*) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(term.out, &info)) return;
    if (!term.colored) term.original_attributes = info.wAttributes;
    term.colored = true;
    COORD origin = {0, 0};
    DWORD done;
    FillConsoleOutputAttribute(term.out, green_on_black, screen_cells(info), origin, &done);
    SetConsoleTextAttribute(term.out, green_on_black);
}

void restore_colors() {
    if (term.colored) SetConsoleTextAttribute(term.out, term.original_attributes);
}

// A program stopped with Ctrl+C must not leave the console green.  The
// default handler still ends the program.
BOOL WINAPI on_console_break(DWORD) {
    restore_colors();
    return FALSE;
}

}  // namespace

console_io open_terminal() {
    term.out = GetStdHandle(STD_OUTPUT_HANDLE);
    term.in = GetStdHandle(STD_INPUT_HANDLE);
    term.err = GetStdHandle(STD_ERROR_HANDLE);
    term.out_console = is_console(term.out);
    term.pad_columns = term.out_console && GetConsoleOutputCP() != gbk;
    term.in_console = is_console(term.in);
    term.err_console = is_console(term.err);
    if (!term.in_console) _setmode(_fileno(stdin), _O_BINARY);
    console_io io{};
    io.read = term.in_console ? read_typed : read_raw;
    io.write = write_out;
    io.error = write_error;
    if (term.out_console) {
        io.clear = clear_console;
        io.colors = color_console;
        SetConsoleCtrlHandler(on_console_break, TRUE);
    }
    return io;
}

bool output_failed() { return stdout_failed; }

void close_terminal() {
    if (term.has_pending_lead) {
        term.has_pending_lead = false;
        write_console(term.out, "?", 1, false);
    }
    restore_colors();
}
