#include "../platform.h"
#include "win32.h"

#include <cstdio>

bool widen(const char* name, wchar_t* out, int cap) {
    return MultiByteToWideChar(CP_ACP, 0, name, -1, out, cap) > 0;
}

namespace {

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
replace_result check_target(const wchar_t* target, bool& exists) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    exists = false;
    if (!GetFileAttributesExW(target, GetFileExInfoStandard, &info)) {
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND) return replace_result::done;
        return e == ERROR_ACCESS_DENIED ? replace_result::cannot_open : replace_result::cannot_write;
    }
    const DWORD refused = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    exists = true;
    return info.dwFileAttributes & refused ? replace_result::cannot_open : replace_result::done;
}

// A new file in the place of one with other names would cut them off.
DWORD link_count(const wchar_t* target) {
    HANDLE h = CreateFileW(target, FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    BY_HANDLE_FILE_INFORMATION info;
    DWORD links = GetFileInformationByHandle(h, &info) ? info.nNumberOfLinks : 1;
    CloseHandle(h);
    return links;
}

// The old bytes are kept in memory while the new ones are written in
// place.  The largest data file is 1600 bytes and the largest report about
// 11 KiB; a bigger file is no file of this program's.
struct kept_file {
    char old[64 * 1024];
};

kept_file kept;

bool read_all(HANDLE h, char* p, DWORD n) {
    while (n > 0) {
        DWORD got = 0;
        if (!ReadFile(h, p, n, &got, nullptr) || got == 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

// The file's whole content becomes `bytes`, on the disk.
bool put(HANDLE h, const char* bytes, size_t n, bool text) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(h, start, nullptr, FILE_BEGIN) && write_content(h, bytes, n, text) &&
           SetEndOfFile(h) && FlushFileBuffers(h);
}

replace_result rewrite(HANDLE h, const char* bytes, size_t n, bool text) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size)) return replace_result::cannot_write;
    if (size.QuadPart > static_cast<LONGLONG>(sizeof kept.old)) return replace_result::cannot_open;
    DWORD old_size = static_cast<DWORD>(size.QuadPart);
    if (!read_all(h, kept.old, old_size)) return replace_result::cannot_write;
    if (put(h, bytes, n, text)) return replace_result::done;
    put(h, kept.old, old_size, false);
    return replace_result::cannot_write;
}

// Writes the new bytes over the file itself, which keeps everything that
// belongs to it; on a failure its old bytes are written back.
replace_result write_in_place(const wchar_t* target, const char* bytes, size_t n, bool text) {
    HANDLE h = CreateFileW(target, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return replace_result::cannot_open;
    replace_result r = rewrite(h, bytes, n, text);
    CloseHandle(h);
    return r;
}

bool full_path(const wchar_t* name, wchar_t* out) {
    DWORD len = GetFullPathNameW(name, MAX_PATH, out, nullptr);
    return len > 0 && len < MAX_PATH;
}

// ReplaceFileW gives the new file the old one's ACL, owner, attributes and
// streams, and puts it in the old one's place.  It is given whole paths:
// Wine's refuses names relative to the working folder.
replace_result replace_existing(const wchar_t* target, const wchar_t* temp, const char* bytes,
                                size_t n, bool text) {
    wchar_t full_target[MAX_PATH];
    wchar_t full_temp[MAX_PATH];
    bool named = full_path(target, full_target) && full_path(temp, full_temp);
    if (named && ReplaceFileW(full_target, full_temp, nullptr, 0, nullptr, nullptr))
        return replace_result::done;
    DWORD e = named ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    if (e == ERROR_UNABLE_TO_MOVE_REPLACEMENT || e == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The old file has left its name already: the new one takes it.
        if (MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return replace_result::done;
        }
        DeleteFileW(temp);
        return replace_result::cannot_write;
    }
    DeleteFileW(temp);
    // The old file is untouched, but may not be replaced: it is written.
    if (e == ERROR_UNABLE_TO_REMOVE_REPLACED || e == ERROR_ACCESS_DENIED)
        return write_in_place(target, bytes, n, text);
    return replace_result::cannot_write;
}

}  // namespace

// The new file takes the old one's place in one step, so `name` is at every
// instant the old file or the new one.  A file with other hard links, or
// in a folder where no new file may be made, is written in place.
replace_result replace_file(const char* name, const char* bytes, size_t n, bool text) {
    wchar_t target[MAX_PATH];
    wchar_t temp[MAX_PATH];
    if (!widen(name, target, MAX_PATH)) return replace_result::cannot_open;
    bool exists = false;
    replace_result found = check_target(target, exists);
    if (found != replace_result::done) return found;
    if (exists && link_count(target) > 1) return write_in_place(target, bytes, n, text);
    HANDLE h = create_temp(name, temp, MAX_PATH);
    if (h == INVALID_HANDLE_VALUE) {
        bool refused = GetLastError() == ERROR_ACCESS_DENIED;
        return exists && refused ? write_in_place(target, bytes, n, text)
                                 : replace_result::cannot_open;
    }
    bool ok = write_content(h, bytes, n, text) && FlushFileBuffers(h);
    ok = CloseHandle(h) && ok;
    if (!ok) {
        DeleteFileW(temp);
        return replace_result::cannot_write;
    }
    if (exists) return replace_existing(target, temp, bytes, n, text);
    if (!MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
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
