#include "win32.h"

bool is_console(HANDLE h) {
    DWORD mode;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

// In pieces of at most 32,768 units, which older consoles take in one call.
bool write_console_wide(HANDLE h, const wchar_t* units, size_t n) {
    while (n > 0) {
        DWORD chunk = n > 32768 ? 32768 : static_cast<DWORD>(n);
        DWORD done = 0;
        if (!WriteConsoleW(h, units, chunk, &done, nullptr) || done == 0) return false;
        units += done;
        n -= done;
    }
    return true;
}
