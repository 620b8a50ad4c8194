#include "platform/windows/win32.h"

bool is_console(HANDLE h) {
    DWORD mode;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

// In pieces of 16 KiB: older Windows versions refuse a console write of
// 64 KiB or more.
bool write_console_wide(HANDLE h, const wchar_t* units, size_t n) {
    while (n > 0) {
        DWORD chunk = n > 8192 ? 8192 : static_cast<DWORD>(n);
        DWORD done = 0;
        if (!WriteConsoleW(h, units, chunk, &done, nullptr) || done == 0) return false;
        units += done;
        n -= done;
    }
    return true;
}
