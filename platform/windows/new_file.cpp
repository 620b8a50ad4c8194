#include "../platform.h"
#include "win32.h"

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

}  // namespace

const SECURITY_ATTRIBUTES* owner_only_rights() {
    return rights.make() ? &rights.attributes : nullptr;
}

// CREATE_NEW refuses a name that is taken; a link of that name is looked
// at as itself and never followed.
new_file_result write_new_file(const char* name, const char* bytes, size_t n) {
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
