#include "platform/platform.h"
#include "platform/windows/win32.h"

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
    char narrow[MAX_PATH];
    wchar_t name[MAX_PATH];
    HANDLE h = INVALID_HANDLE_VALUE;

    bool create(const char* first, const SECURITY_ATTRIBUTES* rights) {
        for (unsigned attempt = 1; attempt <= 100; ++attempt) {
            std::snprintf(narrow, sizeof narrow, "%s-%lu-%u.tmp", first,
                          static_cast<unsigned long>(GetCurrentProcessId()), attempt);
            if (!widen(narrow, name, MAX_PATH)) return false;
            h = CreateFileW(name, GENERIC_WRITE, 0, const_cast<SECURITY_ATTRIBUTES*>(rights),
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) return true;
            DWORD e = GetLastError();
            if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return false;
        }
        return false;
    }
};

// Without MOVEFILE_REPLACE_EXISTING a move refuses a taken name, a link of
// that name included, which it never follows.
new_file_result take_first_free(const temp_file& f, name_in_row name_of, int count, char* name,
                                size_t cap) {
    for (int number = 0; number < count; ++number) {
        wchar_t wide[MAX_PATH];
        name_of(number, name, cap);
        if (!widen(name, wide, MAX_PATH)) return new_file_result::failed;
        if (MoveFileExW(f.name, wide, MOVEFILE_WRITE_THROUGH)) return new_file_result::done;
        DWORD e = GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return new_file_result::failed;
    }
    return new_file_result::exists;
}

}  // namespace

const SECURITY_ATTRIBUTES* owner_only_rights() {
    return rights.make() ? &rights.attributes : nullptr;
}

// The file is whole and flushed before it gets a name of the row, so a
// program killed meanwhile leaves only the temporary file.  A whole file
// that no name could be given keeps its temporary one.
new_file_result write_new_file(name_in_row name_of, int count, const char* bytes, size_t n,
                               char* name, size_t cap) {
    char first[MAX_PATH];
    name_of(0, first, sizeof first);
    const SECURITY_ATTRIBUTES* mine = owner_only_rights();
    temp_file f;
    if (!mine || !f.create(first, mine)) return new_file_result::failed;
    bool ok = write_content(f.h, bytes, n, false) && FlushFileBuffers(f.h);
    ok = CloseHandle(f.h) && ok;
    if (!ok) {
        DeleteFileW(f.name);
        return new_file_result::failed;
    }
    new_file_result made = take_first_free(f, name_of, count, name, cap);
    if (made == new_file_result::done) return made;
    std::snprintf(name, cap, "%s", f.narrow);
    return new_file_result::kept;
}
