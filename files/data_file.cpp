#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "app/console.h"
#include "app/texts.h"
#include "platform/platform.h"
#include "platform/text/saving.h"
#include "roster/engineer.h"
#include "files/data_image.h"
#include "files/file_failure.h"
#include "files/file_memory.h"
#include "files/files.h"

namespace {

const char data_file[] = "engineer.txt";

constexpr size_t largest_data_file = sizeof(engineer) * MAX_ENGINEERS;

// The data file as this run knows it, and its bytes as a load or a save
// finds them: a load reads one byte past ten records, to know there is
// more; a save reads up to the largest file it keeps a backup of, and one
// byte more, to know it is larger.  No file is read further than that.
struct data_file_state {
    file_memory seen;
    char found[largest_kept_file + 1];
};

data_file_state state;

void name_backup(int number, char* name, size_t cap) { backup_name(data_file, number, name, cap); }

int32_t clamped(unsigned long long n) {
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// A line of the program's own on standard error (the screen at a terminal),
// its name shown as the console shows any name.
template <class... A>
void tell(const char* format, const A&... a) {
    char line[512];
    const text_arg args[sizeof...(A) + 1] = {text_value(a)...};
    size_t n = format_text(line, sizeof line - 1, format, args, sizeof...(A), person_at_terminal());
    line[n] = '\0';
    say_error(line);
}

// A backup the save keeps of what the file held: its name, and whether
// this save made it (an earlier one may hold the same bytes).
struct kept_backup {
    char name[4200];
    int32_t records;
    bool made;
    bool there;
};

// The `n` bytes the file holds, which this run has not seen, are kept
// whole under the next free backup name before the save writes over them,
// and stay there: they may be the only copy of those records.  A backup
// that already holds them is enough.  False, with the reason in `error`,
// when no backup could be made.
bool back_up(size_t n, kept_backup& kept, int& error) {
    kept.records = clamped(n / sizeof(engineer));
    if (backup_holding(data_file, state.found, n, kept.name, sizeof kept.name)) {
        kept.there = true;
        return true;
    }
    new_file_result made =
        write_new_file(name_backup, backup_names, state.found, n, kept.name, sizeof kept.name);
    if (made != new_file_result::done && made != new_file_result::kept) {
        error = made == new_file_result::exists ? EEXIST : file_error();
        return false;
    }
    kept.made = kept.there = true;
    return true;
}

// Before a save writes over the file: true when nothing in it is lost by
// the save (no file, an empty one, the bytes this run last read or wrote,
// the bytes being written) or when what is there was kept first.  A file
// that cannot be read, or that is larger than any backup the program
// makes, is not written over.
bool old_file_kept(const data_image& image, kept_backup& kept, int& error) {
    long got = read_file(data_file, state.found, sizeof state.found);
    if (got < 0) {
        error = file_error();
        return error == ENOENT;
    }
    size_t n = static_cast<size_t>(got);
    if (n > largest_kept_file) {
        error = EFBIG;
        return false;
    }
    if (n == 0 || state.seen.holds(state.found, n)) return true;
    if (n == image.size && std::memcmp(state.found, image.bytes, n) == 0) return true;
    return back_up(n, kept, error);
}

// A save that could not even open the file changed nothing: the backup it
// made holds what the file still holds, and goes again.  After any other
// outcome it stays, and the person is told where it is.
void settle_backup(const kept_backup& kept, replace_result result) {
    if (!kept.there) return;
    if (result == replace_result::cannot_open) {
        if (kept.made) std::remove(kept.name);
        return;
    }
    tell(kept.made ? text::save_backed_up : text::save_backup_there, kept.records, kept.name);
}

}  // namespace

// A slot's bytes are its record's image in the file.
data_image roster_image() {
    return {reinterpret_cast<const char*>(engineers),
            sizeof(engineer) * static_cast<size_t>(engineer_count)};
}

bool data_file_holds(const data_image& image) {
    long got = read_file(data_file, state.found, image.size + 1);
    return got >= 0 && static_cast<size_t>(got) == image.size &&
           std::memcmp(state.found, image.bytes, image.size) == 0;
}

// The records go to a new file that replaces "engineer.txt" only once it is
// whole and on the disk: a failed save leaves the last good copy in place.
void save_engineers() {
    data_image image = roster_image();
    int error = 0;
    kept_backup kept{};
    if (!old_file_kept(image, kept, error)) {
        say(text::save_cannot_open);
        say_file_failure(data_file, error);
        return;
    }
    replace_result result = replace_file(data_file, image.bytes, image.size, false);
    error = file_error();
    settle_backup(kept, result);
    switch (result) {
        case replace_result::cannot_open:
            say(text::save_cannot_open);
            say_file_failure(data_file, error);
            return;
        case replace_result::cannot_write:
            say(text::cannot_write);
            say_file_failure(data_file, error);
            return;
        case replace_result::done:
        case replace_result::link_cut:
            state.seen.remember(image.bytes, image.size);
            say(text::saved);
            saved_flag = 1;
            if (result == replace_result::link_cut) say_hard_links_cut(data_file);
            return;
    }
}

void load_engineers() {
    unsigned long long whole = 0;
    long got = read_file(data_file, state.found, largest_data_file + 1, &whole);
    if (got < 0) {
        int error = file_error();
        say(text::cannot_open);
        say_file_failure(data_file, error);
        tell_waiting_copies();
        return;
    }
    // Whole records only, ten at most; a short piece at the end goes into
    // no slot.
    size_t n = static_cast<size_t>(got);
    size_t records = (n < largest_data_file ? n : largest_data_file) / sizeof(engineer);
    size_t taken = records * sizeof(engineer);
    engineer_count = static_cast<int32_t>(records);
    std::memcpy(engineers, state.found, taken);
    state.seen.remember(state.found, taken);
    if (whole < n) whole = n;
    if (whole > taken) {
        unsigned long long rest = whole - taken;
        // A file larger than any backup is not written over by a save.
        tell(whole > largest_kept_file ? text::load_left_out_large : text::load_left_out,
             clamped(rest / sizeof(engineer)), clamped(rest % sizeof(engineer)));
    }
    tell_waiting_copies();
}

void tell_data_file_waiting() {
    if (!person_at_terminal() || engineer_count > 0) return;
    char none[1];
    unsigned long long whole = 0;
    if (read_file(data_file, none, 0, &whole) < 0) return;
    if (whole >= sizeof(engineer)) say(text::data_file_waiting, clamped(whole / sizeof(engineer)));
}
