#include "../platform.h"
#include "win32.h"

#include <cstdio>

namespace {

// Rights for the user the program runs as and for no one else: the
// folder's inheritable rights are kept out.
struct owner_only {
    SECURITY_DESCRIPTOR descriptor;
    alignas(DWORD) char acl[256];
    alignas(DWORD) char user[256];  // the TOKEN_USER that names the user
    SECURITY_ATTRIBUTES attributes;

    bool make() {
        HANDLE token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        DWORD got = 0;
        bool ok = GetTokenInformation(token, TokenUser, user, sizeof user, &got) != 0;
        CloseHandle(token);
        if (!ok) return false;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
        ACL* list = reinterpret_cast<ACL*>(acl);
        ok = InitializeAcl(list, sizeof acl, ACL_REVISION) &&
             AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
             InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
             SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) &&
             SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        attributes = {sizeof attributes, &descriptor, FALSE};
        return ok;
    }
};

owner_only rights;

// The new file under a temporary name that no name of the row has,
// "engineer.txt.save-<process>-<n>.tmp", open to its owner alone.
struct temp_file {
    wchar_t name[MAX_PATH];
    HANDLE h = INVALID_HANDLE_VALUE;

    bool create(name_in_row name_of, const SECURITY_ATTRIBUTES* rights) {
        char first[64];
        name_of(0, first, sizeof first);
        for (unsigned attempt = 1; attempt <= 100; ++attempt) {
            char narrow[MAX_PATH];
            std::snprintf(narrow, sizeof narrow, "%s-%lu-%u.tmp", first,
                          static_cast<unsigned long>(GetCurrentProcessId()), attempt);
            if (!widen(narrow, name, MAX_PATH)) return false;
            h = CreateFileW(name, GENERIC_WRITE, 0, const_cast<SECURITY_ATTRIBUTES*>(rights), CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) return true;
            DWORD e = GetLastError();
            if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return false;
        }
        return false;
    }
};

// Without MOVEFILE_REPLACE_EXISTING a move refuses a taken name, a link of
// that name included, which it never follows.
new_file_result take_first_free(const temp_file& f, name_in_row name_of, int count, int& chosen) {
    for (int number = 0; number < count; ++number) {
        char narrow[64];
        wchar_t wide[MAX_PATH];
        name_of(number, narrow, sizeof narrow);
        if (!widen(narrow, wide, MAX_PATH)) return new_file_result::failed;
        if (MoveFileExW(f.name, wide, MOVEFILE_WRITE_THROUGH)) {
            chosen = number;
            return new_file_result::done;
        }
        DWORD e = GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return new_file_result::failed;
    }
    return new_file_result::exists;
}

}  // namespace

const SECURITY_ATTRIBUTES* owner_only_rights() {
    return rights.make() ? &rights.attributes : nullptr;
}

// CREATE_NEW refuses a name that is taken; a link of that name is looked
// at as itself and never followed.
new_file_result write_exclusive(const char* name, const char* bytes, size_t n) {
    wchar_t wide[MAX_PATH];
    if (!widen(name, wide, MAX_PATH)) return new_file_result::failed;
    const SECURITY_ATTRIBUTES* mine = owner_only_rights();
    if (!mine) return new_file_result::failed;
    HANDLE h =
        CreateFileW(wide, GENERIC_WRITE, 0, const_cast<SECURITY_ATTRIBUTES*>(mine), CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        bool taken = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS;
        return taken ? new_file_result::exists : new_file_result::failed;
    }
    bool ok = write_content(h, bytes, n, false) && FlushFileBuffers(h);
    ok = CloseHandle(h) && ok;
    if (!ok) {
        DeleteFileW(wide);
        return new_file_result::failed;
    }
    return new_file_result::done;
}

// The file is whole and flushed before it gets a name of the row, so a
// program killed meanwhile leaves only the temporary file.
new_file_result write_new_file(name_in_row name_of, int count, const char* bytes, size_t n, int& chosen) {
    const SECURITY_ATTRIBUTES* mine = owner_only_rights();
    temp_file f;
    if (!mine || !f.create(name_of, mine)) return new_file_result::failed;
    bool ok = write_content(f.h, bytes, n, false) && FlushFileBuffers(f.h);
    ok = CloseHandle(f.h) && ok;
    new_file_result made = ok ? take_first_free(f, name_of, count, chosen) : new_file_result::failed;
    if (made != new_file_result::done) DeleteFileW(f.name);
    return made;
}
