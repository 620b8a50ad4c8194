#include "platform/platform.h"
#include "platform/windows/win32.h"

#include <cerrno>

namespace {

struct error_row {
    DWORD system;
    int error;
};

// The system's errors a person can do something about, as the error
// numbers the program's reasons are kept by.
const error_row errors[] = {
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_SHARING_VIOLATION, EBUSY},
    {ERROR_LOCK_VIOLATION, EBUSY},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_DIRECTORY, EISDIR},
    {ERROR_BAD_DEVICE, not_a_file},
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_CRC, EIO},
    {ERROR_READ_FAULT, EIO},
    {ERROR_WRITE_FAULT, EIO},
    {ERROR_GEN_FAILURE, EIO},
};

}  // namespace

// The file calls leave the system's last error as the call that failed
// set it; one without a row here has no reason to give.
int file_error() {
    DWORD e = GetLastError();
    for (const error_row& row : errors) {
        if (row.system == e) return row.error;
    }
    return 0;
}
