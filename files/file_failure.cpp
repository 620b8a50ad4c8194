#include "files/file_failure.h"

#include <cerrno>
#include <cstring>

#include "app/console.h"
#include "app/texts.h"
#include "platform/platform.h"

namespace {

struct reason_row {
    int error;
    const char* reason;
};

// The failures a person can do something about, each in one place.
const reason_row reasons[] = {
    {EACCES, text::reason_no_permission},
    {EPERM, text::reason_no_permission},
    {EROFS, text::reason_read_only},
    {ENOSPC, text::reason_disk_full},
#ifdef EDQUOT
    {EDQUOT, text::reason_disk_full},
#endif
    {EFBIG, text::reason_too_large},
    {EISDIR, text::reason_folder},
    {not_a_file, text::reason_not_a_file},
    {EBUSY, text::reason_busy},
#ifdef ETXTBSY
    {ETXTBSY, text::reason_busy},
#endif
    // A lock another program holds for longer than a save or load waits.
    {EWOULDBLOCK, text::reason_busy},
    {EAGAIN, text::reason_busy},
    {ELOOP, text::reason_link_loop},
    {ENAMETOOLONG, text::reason_name_too_long},
    {EIO, text::reason_io_error},
    {ENOENT, text::reason_missing},
    // What the program itself decided: a file with other hard links in a
    // folder others may write to, a row of names all taken.
    {EMLINK, text::reason_hard_links},
    {EEXIST, text::reason_names_taken},
    {0, text::reason_unknown},
};

text_arg plain_text(const char* s) { return {text_arg::field, 0, 0, s, std::strlen(s) + 1}; }

}  // namespace

const char* file_reason(int error) {
    for (const reason_row& row : reasons) {
        if (row.error == error) return row.reason;
    }
    return nullptr;
}

void say_file_failure(const char* name, int error) {
    const char* reason = file_reason(error);
    // The system's own words are ASCII in the C locale the program keeps
    // for its messages, and so GBK too.
    const text_arg args[] = {plain_text(name), plain_text(reason ? reason : std::strerror(error))};
    say_error_text(text::file_failure, args, 2);
}

void say_hard_links_cut(const char* name) {
    const text_arg args[] = {plain_text(name)};
    say_error_text(text::hard_links_cut, args, 1);
}
