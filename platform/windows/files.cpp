#include "platform/platform.h"
#include "platform/text/saving.h"
#include "platform/windows/win32.h"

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

// Creates a file beside `name` that did not exist before, with the rights
// `security` gives it (the folder's when null); its name goes to `temp`.
HANDLE create_temp(const char* name, wchar_t* temp, int cap, const SECURITY_ATTRIBUTES* security) {
    static unsigned attempt = 0;
    for (int tries = 0; tries < 100; ++tries) {
        char narrow[MAX_PATH];
        std::snprintf(narrow, sizeof narrow, "%s.%lu-%u.tmp", name,
                      static_cast<unsigned long>(GetCurrentProcessId()), ++attempt);
        if (!widen(narrow, temp, cap)) return INVALID_HANDLE_VALUE;
        HANDLE h = CreateFileW(temp, GENERIC_WRITE, 0, const_cast<SECURITY_ATTRIBUTES*>(security),
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
        return e == ERROR_ACCESS_DENIED ? replace_result::cannot_open
                                        : replace_result::cannot_write;
    }
    const DWORD refused =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    exists = true;
    if (!(info.dwFileAttributes & refused)) return replace_result::done;
    // The error an open for writing would have given, for the reason told.
    SetLastError(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? ERROR_DIRECTORY
                 : info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE  ? ERROR_BAD_DEVICE
                                                                  : ERROR_ACCESS_DENIED);
    return replace_result::cannot_open;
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

// Another program that has the file open where this one would write or
// read it (its save in place, its load) is waited for a few seconds, as a
// lock is on POSIX; then the open fails as any other would.
HANDLE open_waiting(const wchar_t* path, DWORD access) {
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE h = CreateFileW(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD e = GetLastError();
        bool held = e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION;
        if (h != INVALID_HANDLE_VALUE || !held ||
            GetTickCount() - start >= static_cast<DWORD>(wait_for_holder_ms))
            return h;
        Sleep(10);
    }
}

// The old file while it is written over, and the copy of its old bytes
// beside it: "NAME~", or the first free "NAME~1", "NAME~2"...
struct rewritten {
    HANDLE h;
    char copy[MAX_PATH + 2];  // the name the copy took; empty while there is none
};

// The file the copies are named after; one save at a time.
struct backup_row {
    char base[MAX_PATH];
};

backup_row row;

// The backup's names, for the file `row.base`.
void name_backup(int number, char* name, size_t cap) { backup_name(row.base, number, name, cap); }

bool read_old(void* file, char* p, size_t n) {
    HANDLE h = static_cast<rewritten*>(file)->h;
    while (n > 0) {
        DWORD got = 0;
        DWORD want = n > (1u << 20) ? (1u << 20) : static_cast<DWORD>(n);
        if (!ReadFile(h, p, want, &got, nullptr) || got == 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

bool put(void* file, const char* bytes, size_t n, bool text) {
    HANDLE h = static_cast<rewritten*>(file)->h;
    LARGE_INTEGER start{};
    return SetFilePointerEx(h, start, nullptr, FILE_BEGIN) && write_content(h, bytes, n, text) &&
           SetEndOfFile(h) && FlushFileBuffers(h);
}

bool keep_old(void* file, const char* p, size_t n) {
    rewritten& r = *static_cast<rewritten*>(file);
    if (backup_holding(row.base, p, n, r.copy, sizeof r.copy)) {
        r.copy[0] = '\0';  // an earlier backup of the same bytes stays
        return true;
    }
    new_file_result made = write_new_file(name_backup, backup_names, p, n, r.copy, sizeof r.copy);
    if (made == new_file_result::done || made == new_file_result::kept) return true;
    r.copy[0] = '\0';
    return false;
}

// Only the copy this save made goes.
void drop_old(void* file) {
    rewritten& r = *static_cast<rewritten*>(file);
    wchar_t wide[MAX_PATH];
    if (r.copy[0] != '\0' && widen(r.copy, wide, MAX_PATH)) DeleteFileW(wide);
}

// Writes the new bytes over the file itself, which keeps everything that
// belongs to it; its old bytes are kept meanwhile in "NAME~", and on a
// failure written back.  Others may read it meanwhile no more than write
// it: a load elsewhere waits.
replace_result write_in_place(const char* name, const wchar_t* target, const char* bytes, size_t n,
                              bool text) {
    rewritten r{open_waiting(target, GENERIC_READ | GENERIC_WRITE), {}};
    if (r.h == INVALID_HANDLE_VALUE) return replace_result::cannot_open;
    std::snprintf(row.base, sizeof row.base, "%s", name);
    LARGE_INTEGER size;
    replace_result done = replace_result::cannot_write;
    if (GetFileSizeEx(r.h, &size)) {
        in_place_calls calls{&r, read_old, put, keep_old, drop_old};
        done =
            rewrite_in_place(calls, static_cast<unsigned long long>(size.QuadPart), bytes, n, text);
    }
    CloseHandle(r.h);
    return done;
}

bool full_path(const wchar_t* name, wchar_t* out) {
    DWORD len = GetFullPathNameW(name, MAX_PATH, out, nullptr);
    return len > 0 && len < MAX_PATH;
}

// ReplaceFileW gives the new file the old one's ACL, owner, attributes and
// streams, and puts it in the old one's place.  It is given whole paths:
// Wine's refuses names relative to the working folder.
replace_result replace_existing(const char* name, const wchar_t* target, const wchar_t* temp,
                                const char* bytes, size_t n, bool text) {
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
    // The old file is untouched, but may not be replaced (no right to, held
    // open by another program, on another volume): it is written in place.
    if (e == ERROR_UNABLE_TO_REMOVE_REPLACED || e == ERROR_ACCESS_DENIED ||
        e == ERROR_SHARING_VIOLATION || e == ERROR_NOT_SAME_DEVICE)
        return write_in_place(name, target, bytes, n, text);
    return replace_result::cannot_write;
}

// The old file's rights, which the new one has from the start: no one the
// old file shut out can read the new records while they are written.
struct old_rights {
    alignas(DWORD) char descriptor[64 * 1024];
    SECURITY_ATTRIBUTES attributes;
};

old_rights rights;

// The old file's rights where they can be read, else its maker's alone;
// ReplaceFileW gives the new file the old one's in the end.
const SECURITY_ATTRIBUTES* rights_of(const wchar_t* target) {
    DWORD need = 0;
    if (!GetFileSecurityW(target, DACL_SECURITY_INFORMATION, rights.descriptor,
                          sizeof rights.descriptor, &need))
        return owner_only_rights();
    rights.attributes = {sizeof rights.attributes, rights.descriptor, FALSE};
    return &rights.attributes;
}

}  // namespace

// The new file takes the old one's place in one step, so `name` is at every
// instant the old file or the new one.  A file with other hard links, or
// in a folder where no new file may be made, is written in place.  A new
// file where there was none gets the folder's rights, as any new file.
replace_result replace_file(const char* name, const char* bytes, size_t n, bool text) {
    wchar_t target[MAX_PATH];
    wchar_t temp[MAX_PATH];
    if (!widen(name, target, MAX_PATH)) return replace_result::cannot_open;
    bool exists = false;
    replace_result found = check_target(target, exists);
    if (found != replace_result::done) return found;
    if (exists && link_count(target) > 1) return write_in_place(name, target, bytes, n, text);
    const SECURITY_ATTRIBUTES* security = exists ? rights_of(target) : nullptr;
    if (exists && !security) return write_in_place(name, target, bytes, n, text);
    HANDLE h = create_temp(name, temp, MAX_PATH, security);
    if (h == INVALID_HANDLE_VALUE) {
        bool refused = GetLastError() == ERROR_ACCESS_DENIED;
        return exists && refused ? write_in_place(name, target, bytes, n, text)
                                 : replace_result::cannot_open;
    }
    bool ok = write_content(h, bytes, n, text) && FlushFileBuffers(h);
    ok = CloseHandle(h) && ok;
    if (!ok) {
        DeleteFileW(temp);
        return replace_result::cannot_write;
    }
    if (exists) return replace_existing(name, target, temp, bytes, n, text);
    if (!MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp);
        return replace_result::cannot_write;
    }
    return replace_result::done;
}

// A directory cannot be opened without FILE_FLAG_BACKUP_SEMANTICS, so it
// fails here like a missing file; a device is refused as well.
long read_file(const char* name, char* buf, size_t cap, unsigned long long* whole) {
    wchar_t wide[MAX_PATH];
    if (!widen(name, wide, MAX_PATH)) return -1;
    HANDLE h = open_waiting(wide, GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE) {
        // A folder is refused as no access; the reason told names it.
        DWORD e = GetLastError();
        DWORD attributes = GetFileAttributesW(wide);
        bool folder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        SetLastError(folder ? ERROR_DIRECTORY : e);
        return -1;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        SetLastError(ERROR_BAD_DEVICE);
        return -1;
    }
    LARGE_INTEGER size;
    if (whole)
        *whole = GetFileSizeEx(h, &size) ? static_cast<unsigned long long>(size.QuadPart) : 0;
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
