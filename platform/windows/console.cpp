#include "platform/platform.h"
#include "platform/text/console_text.h"
#include "platform/text/gbk_chars.h"
#include "platform/windows/console_events.h"
#include "platform/windows/win32.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

namespace {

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
    // Typed input already converted to GBK and not yet handed out.
    char typed[2048];
    size_t typed_pos = 0;
    size_t typed_len = 0;
    // A high surrogate at the end of one console read; its low half comes
    // with the next.
    typed_units held;
};

terminal_state term;

size_t gbk_to_utf16_936(const char* c, size_t n, char16_t* out) {
    wchar_t wide[2];
    int w =
        MultiByteToWideChar(gbk_code_page, MB_ERR_INVALID_CHARS, c, static_cast<int>(n), wide, 2);
    for (int i = 0; i < w; ++i) out[i] = static_cast<char16_t>(wide[i]);
    return w > 0 ? static_cast<size_t>(w) : 0;
}

size_t utf16_to_gbk_936(char16_t u, char* out) {
    wchar_t c = static_cast<wchar_t>(u);
    BOOL defaulted = FALSE;
    int n = WideCharToMultiByte(gbk_code_page, WC_NO_BEST_FIT_CHARS, &c, 1, out, 2, nullptr,
                                &defaulted);
    return n > 0 && !defaulted ? static_cast<size_t>(n) : 0;
}

// UTF-16 collected for one console write.
struct wide_text {
    HANDLE h;
    wchar_t buf[1024];
    size_t len = 0;

    explicit wide_text(HANDLE handle) : h(handle) {}

    void flush() {
        write_console_wide(h, buf, len);
        len = 0;
    }

    // Appends one GBK character; see `widen_gbk_char`.  A console that
    // does not lay text out as code page 936 shows some of GBK's
    // characters in one column; they get a second, so that the menu's
    // frame still closes.
    void put(const char* c, size_t n) {
        if (len + 3 > sizeof buf / sizeof buf[0]) flush();
        char16_t units[3];
        size_t w = widen_gbk_char(c, n, term.pad_columns, gbk_to_utf16_936, units);
        for (size_t i = 0; i < w; ++i) buf[len++] = static_cast<wchar_t>(units[i]);
    }
};

// Shows GBK bytes on a console as the characters they are, whatever code
// page the console window has.
void write_console(HANDLE h, const char* bytes, size_t n) {
    wide_text out(h);
    for (size_t i = 0, len; i < n; i += len) {
        len = gbk_char_length(bytes + i, n - i);
        if (len == 0) len = 1;
        out.put(bytes + i, len);
    }
    out.flush();
}

// Redirected output goes out in whole blocks, as the files do, with the
// CR LF line ends a text-mode stream would give.  Never through the C
// runtime, which writes byte by byte to an unbuffered device such as NUL.
bool write_stream(HANDLE h, const char* bytes, size_t n) {
    return write_content(h, bytes, n, true);
}

// Remembered for the exit status; the dialogue goes on.
bool stdout_failed = false;

void write_out(void*, const char* bytes, size_t n) {
    if (!begin_writing(term.out)) return;
    if (term.out_console) {
        write_console(term.out, bytes, n);
    } else if (!write_stream(term.out, bytes, n)) {
        stdout_failed = true;
    }
    end_writing();
}

void write_error(void*, const char* bytes, size_t n) {
    if (!begin_writing(term.err)) return;
    if (term.err_console) {
        write_console(term.err, bytes, n);
    } else {
        write_stream(term.err, bytes, n);
    }
    end_writing();
}

// Redirected input is GBK bytes as they are; standard input is in binary
// mode, so CR and 0x1A arrive too.  _read returns what a pipe has now
// instead of waiting for a full buffer.
size_t read_raw(void*, char* buf, size_t cap) {
    unsigned int want = cap > 65536 ? 65536u : static_cast<unsigned int>(cap);
    begin_waiting();
    int r = _read(_fileno(stdin), buf, want);
    end_waiting();
    return r > 0 ? static_cast<size_t>(r) : 0;
}

void add_typed_unit(wchar_t c) {
    char bytes[3];
    size_t n = narrow_typed_unit(term.held, static_cast<char16_t>(c), utf16_to_gbk_936, bytes);
    for (size_t i = 0; i < n; ++i) term.typed[term.typed_len++] = bytes[i];
}

// Reads one batch of typed text into `term.typed`.  False when the input
// has ended: the console is gone, or the user typed Ctrl+Z at the start of
// a line, which ends console input on Windows.
bool read_console_batch() {
    wchar_t wide[512];
    DWORD got = 0;
    BOOL read;
    DWORD error;
    // Ctrl+C cuts a read short with nothing read; its handler, let in by
    // the wait, ends the program, and the dialogue waits on meanwhile.
    do {
        begin_waiting();
        SetLastError(ERROR_SUCCESS);
        read = ReadConsoleW(term.in, wide, sizeof wide / sizeof wide[0], &got, nullptr);
        error = GetLastError();
        end_waiting();
    } while (got == 0 && error == ERROR_OPERATION_ABORTED);
    if (!read || got == 0) return false;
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

// The rows of the console's visible window, which the user may resize.
int window_rows(void*) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(term.out, &info)) return 0;
    return info.srWindow.Bottom - info.srWindow.Top + 1;
}

// The columns its lines wrap at.
int window_columns(void*) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(term.out, &info)) return 0;
    return info.dwSize.X;
}

// Keys typed and not read yet: converted text held, or a key press waiting
// in the console's input.
bool keys_waiting(void*) {
    if (term.typed_pos < term.typed_len) return true;
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!PeekConsoleInputW(term.in, records, sizeof records / sizeof records[0], &got))
        return false;
    for (DWORD i = 0; i < got; ++i) {
        const INPUT_RECORD& r = records[i];
        if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
            r.Event.KeyEvent.uChar.UnicodeChar != 0) {
            return true;
        }
    }
    return false;
}

void restore_colors() {
    if (term.colored) SetConsoleTextAttribute(term.out, term.original_attributes);
}

}  // namespace

console_io open_terminal() {
    term.out = GetStdHandle(STD_OUTPUT_HANDLE);
    term.in = GetStdHandle(STD_INPUT_HANDLE);
    term.err = GetStdHandle(STD_ERROR_HANDLE);
    term.out_console = is_console(term.out);
    term.pad_columns = term.out_console && GetConsoleOutputCP() != gbk_code_page;
    term.in_console = is_console(term.in);
    term.err_console = is_console(term.err);
    if (!term.in_console) _setmode(_fileno(stdin), _O_BINARY);
    console_io io{};
    io.read = term.in_console ? read_typed : read_raw;
    io.write = write_out;
    io.error = write_error;
    io.out_terminal = term.out_console;
    io.err_terminal = term.err_console;
    if (term.out_console) {
        io.clear = clear_console;
        io.colors = color_console;
    }
    catch_console_events(close_terminal);
    if (term.in_console && term.out_console) {
        io.rows = window_rows;
        io.columns = window_columns;
        io.keys_waiting = keys_waiting;
    }
    return io;
}

bool output_failed() { return stdout_failed; }

void close_terminal() {
    restore_colors();
    // A console drawn on a terminal (Wine's) passes an attribute change on
    // only with a character drawn in it: a blank, taken back at once.
    if (term.colored) write_console_wide(term.out, L" \b", 2);
}
