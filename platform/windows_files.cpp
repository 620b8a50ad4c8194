#include "platform.h"
#include "windows_write.h"

#include <cstdio>

namespace {

bool widen(const char* name, wchar_t* out, int cap) {
    return MultiByteToWideChar(CP_ACP, 0, name, -1, out, cap) > 0;
}

bool write_all(HANDLE h, const char* p, size_t n) {
    while (n > 0) {
        DWORD chunk = n > (1u << 20) ? (1u << 20) : static_cast<DWORD>(n);
        DWORD done = 0;
        if (!WriteFile(h, p, chunk, &done, nullptr) || done == 0) return false;
        p += done;
        n -= done;
    }
    return true;
}

}  // namespace

bool write_content(HANDLE h, const char* bytes, size_t n, bool text) {
    if (!text) return write_all(h, bytes, n);
    char chunk[4096];
    size_t len = 0;
    for (size_t i = 0; i < n; ++i) {
        if (len + 2 > sizeof chunk) {
            if (!write_all(h, chunk, len)) return false;
            len = 0;
        }
        if (bytes[i] == '\n') chunk[len++] = '\r';
        chunk[len++] = bytes[i];
    }
    return write_all(h, chunk, len);
}

namespace {

// Creates a file beside `name` that did not exist before; its name goes to
// `temp`.
HANDLE create_temp(const char* name, wchar_t* temp, int cap) {
    static unsigned attempt = 0;
    for (int tries = 0; tries < 100; ++tries) {
        char narrow[MAX_PATH];
        std::snprintf(narrow, sizeof narrow, "%s.%lu-%u.tmp", name,
                      static_cast<unsigned long>(GetCurrentProcessId()), ++attempt);
        if (!widen(narrow, temp, cap)) return INVALID_HANDLE_VALUE;
        HANDLE h = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        DWORD e = GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

// Refuses, as opening it for writing would, a read-only file and anything
// that is not a plain file: a folder, a device.  Only a missing file may be
// created; any other failure to look at it fails the save.
replace_result check_target(const wchar_t* target) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(target, GetFileExInfoStandard, &info)) {
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND) return replace_result::done;
        return e == ERROR_ACCESS_DENIED ? replace_result::cannot_open : replace_result::cannot_write;
    }
    const DWORD refused = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    return info.dwFileAttributes & refused ? replace_result::cannot_open : replace_result::done;
}

}  // namespace

// MoveFileExW takes the place of an existing file in one step, so `name` is
// at every instant the old file or the new one.
replace_result replace_file(const char* name, const char* bytes, size_t n, bool text) {
    wchar_t target[MAX_PATH];
    wchar_t temp[MAX_PATH];
    if (!widen(name, target, MAX_PATH)) return replace_result::cannot_open;
    replace_result found = check_target(target);
    if (found != replace_result::done) return found;
    HANDLE h = create_temp(name, temp, MAX_PATH);
    if (h == INVALID_HANDLE_VALUE) return replace_result::cannot_open;
    bool ok = write_content(h, bytes, n, text) && FlushFileBuffers(h);
    ok = CloseHandle(h) && ok;
    ok = ok && MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DeleteFileW(temp);
        return replace_result::cannot_write;
    }
    return replace_result::done;
}

// A directory cannot be opened without FILE_FLAG_BACKUP_SEMANTICS, so it
// fails here like a missing file; a device is refused as well.
long read_file(const char* name, char* buf, size_t cap) {
    wchar_t wide[MAX_PATH];
    if (!widen(name, wide, MAX_PATH)) return -1;
    HANDLE h = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return -1;
    }
    size_t got = 0;
    while (got < cap) {
        DWORD want = cap - got > (1u << 20) ? (1u << 20) : static_cast<DWORD>(cap - got);
        DWORD r = 0;
        if (!ReadFile(h, buf + got, want, &r, nullptr)) {
            // Part of the file would make a short roster.
            CloseHandle(h);
            return -1;
        }
        if (r == 0) break;
        got += r;
    }
    CloseHandle(h);
    return static_cast<long>(got);
}
