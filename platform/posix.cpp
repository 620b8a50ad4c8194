#include "platform.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const iconv_t no_iconv = reinterpret_cast<iconv_t>(-1);

// Typed input waiting to be converted: a character can arrive split over
// two reads.
struct terminal_state {
    iconv_t to_terminal = no_iconv;    // GBK -> terminal charset
    bool convert_out = false;          // standard output is that terminal
    bool convert_err = false;          // standard error is that terminal
    iconv_t from_terminal = no_iconv;  // terminal charset -> GBK
    bool colored = false;
    char pending_out[4];               // a GBK lead byte cut off by a flush
    size_t pending_out_len = 0;
    char raw_in[1024];
    size_t raw_len = 0;
};

terminal_state term;

void write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // errors writing to the console are not looked at
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Converts GBK to the terminal's charset and writes it.  A byte that is not
// GBK (a loaded field may hold anything) shows as '?'.
void write_converted(int fd, const char* bytes, size_t n, bool keep_partial) {
    char joined[8192 + sizeof term.pending_out];
    size_t len = 0;
    if (keep_partial) {
        len = term.pending_out_len;
        std::memcpy(joined, term.pending_out, len);
        term.pending_out_len = 0;
    }
    while (n > 0 || len > 0) {
        size_t take = n < sizeof joined - len ? n : sizeof joined - len;
        std::memcpy(joined + len, bytes, take);
        bytes += take;
        n -= take;
        len += take;
        char* in = joined;
        size_t in_left = len;
        while (in_left > 0) {
            char out[4096];
            char* o = out;
            size_t out_left = sizeof out;
            size_t r = iconv(term.to_terminal, &in, &in_left, &o, &out_left);
            write_all(fd, out, static_cast<size_t>(o - out));
            if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
            if (errno == EINVAL && keep_partial && n == 0) {
                std::memcpy(term.pending_out, in, in_left);
                term.pending_out_len = in_left;
                return;
            }
            write_all(fd, "?", 1);
            ++in;
            --in_left;
        }
        len = 0;
    }
}

void write_out(void*, const char* bytes, size_t n) {
    if (!term.convert_out) {
        write_all(STDOUT_FILENO, bytes, n);
    } else {
        write_converted(STDOUT_FILENO, bytes, n, true);
    }
}

size_t read_raw(void*, char* buf, size_t cap) {
    for (;;) {
        ssize_t r = ::read(STDIN_FILENO, buf, cap);
        if (r < 0 && errno == EINTR) continue;
        return r > 0 ? static_cast<size_t>(r) : 0;
    }
}

size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

// The bytes of a typed character that cannot be converted: its lead byte
// and the continuation bytes that follow, up to the length the lead byte
// announces.  Any other byte (Enter typed right after a broken character)
// starts the next character and is kept.
size_t bad_character_length(const char* p, size_t left) {
    size_t want = utf8_length(static_cast<unsigned char>(*p));
    size_t n = 1;
    while (n < want && n < left && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Converts the typed bytes waiting in `raw_in` into `buf` as GBK, keeping
// an incomplete last character for later.  A character that GBK lacks
// becomes '?'.
size_t convert_typed(char* buf, size_t cap) {
    char* in = term.raw_in;
    size_t in_left = term.raw_len;
    char* o = buf;
    size_t out_left = cap;
    while (in_left > 0 && out_left > 0) {
        size_t r = iconv(term.from_terminal, &in, &in_left, &o, &out_left);
        if (r != static_cast<size_t>(-1) || errno == E2BIG || errno == EINVAL) break;
        size_t skip = bad_character_length(in, in_left);
        *o++ = '?';
        --out_left;
        in += skip;
        in_left -= skip;
    }
    std::memmove(term.raw_in, in, in_left);
    term.raw_len = in_left;
    return static_cast<size_t>(o - buf);
}

size_t read_typed(void*, char* buf, size_t cap) {
    for (;;) {
        size_t produced = convert_typed(buf, cap);
        if (produced > 0) return produced;
        size_t got = read_raw(nullptr, term.raw_in + term.raw_len, sizeof term.raw_in - term.raw_len);
        if (got == 0) return 0;  // the input ended, perhaps inside a character
        term.raw_len += got;
    }
}

const char reset_attributes[] = "\x1b[0m";

void clear_terminal(void*) {
    const char seq[] = "\x1b[H\x1b[2J\x1b[3J";
    write_all(STDOUT_FILENO, seq, sizeof seq - 1);
}

// Light green on black; erasing the screen paints the whole window in the
// new background, as the user's console would.
void color_terminal(void*) {
    const char seq[] = "\x1b[0;92;40m\x1b[2J\x1b[H";
    write_all(STDOUT_FILENO, seq, sizeof seq - 1);
    term.colored = true;
}

// A program killed from the keyboard must not leave the shell green.
void reset_and_die(int sig) {
    ssize_t ignored = ::write(STDOUT_FILENO, reset_attributes, sizeof reset_attributes - 1);
    (void)ignored;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

bool is_gbk_charset(const char* name) {
    return std::strcmp(name, "GBK") == 0 || std::strcmp(name, "GB2312") == 0 ||
           std::strcmp(name, "GB18030") == 0 || std::strcmp(name, "CP936") == 0 ||
           std::strcmp(name, "EUC-CN") == 0;
}

// The terminal's charset as the locale tells it.  The plain C locale says
// nothing about the terminal, and today's terminals are UTF-8.
void pick_converters(bool in_tty, bool out_tty, bool err_tty) {
    if (!in_tty && !out_tty && !err_tty) return;
    const char* old = std::setlocale(LC_CTYPE, "");
    const char* codeset = old ? nl_langinfo(CODESET) : "UTF-8";
    char charset[64];
    std::snprintf(charset, sizeof charset, "%s",
                  std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ? "UTF-8" : codeset);
    std::setlocale(LC_CTYPE, "C");
    if (is_gbk_charset(charset)) return;
    if (out_tty || err_tty) term.to_terminal = iconv_open(charset, "GBK");
    if (in_tty) term.from_terminal = iconv_open("GBK", charset);
    term.convert_out = out_tty && term.to_terminal != no_iconv;
    term.convert_err = err_tty && term.to_terminal != no_iconv;
}

// Errors go to standard error, converted when it is the terminal.
void write_error(void*, const char* bytes, size_t n) {
    if (term.convert_err) {
        write_converted(STDERR_FILENO, bytes, n, false);
    } else {
        write_all(STDERR_FILENO, bytes, n);
    }
}

}  // namespace

console_io open_terminal() {
    bool in_tty = isatty(STDIN_FILENO) != 0;
    bool out_tty = isatty(STDOUT_FILENO) != 0;
    pick_converters(in_tty, out_tty, isatty(STDERR_FILENO) != 0);
    console_io io{};
    io.read = term.from_terminal == no_iconv ? read_raw : read_typed;
    io.write = write_out;
    io.error = write_error;
    if (out_tty) {
        io.clear = clear_terminal;
        io.colors = color_terminal;
        std::signal(SIGINT, reset_and_die);
        std::signal(SIGTERM, reset_and_die);
        std::signal(SIGHUP, reset_and_die);
    }
    return io;
}

void close_terminal() {
    if (term.pending_out_len > 0) {
        term.pending_out_len = 0;
        write_all(STDOUT_FILENO, "?", 1);
    }
    if (term.colored) write_all(STDOUT_FILENO, reset_attributes, sizeof reset_attributes - 1);
}

namespace {

bool write_bytes(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The new file gets the permissions of the one it replaces, or those a
// plain create would give.
mode_t mode_for(const char* name) {
    struct stat st;
    if (::stat(name, &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void sync_directory() {
    int dir = ::open(".", O_RDONLY | O_DIRECTORY);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

}  // namespace

replace_result replace_file(const char* name, const char* bytes, size_t n, bool) {
    char temp[256];
    std::snprintf(temp, sizeof temp, "%s.XXXXXX", name);
    int fd = ::mkstemp(temp);
    if (fd < 0) return replace_result::cannot_create;
    bool ok = ::fchmod(fd, mode_for(name)) == 0 && write_bytes(fd, bytes, n) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp, name) == 0;
    if (!ok) {
        ::unlink(temp);
        return replace_result::cannot_write;
    }
    sync_directory();
    return replace_result::done;
}

// Opened without blocking: a named pipe in the data file's place would
// otherwise hold the program until some writer came, and then be refused.
long read_file(const char* name, char* buf, size_t cap) {
    int fd = ::open(name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size_t got = 0;
    while (got < cap) {
        ssize_t r = ::read(fd, buf + got, cap - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    return static_cast<long>(got);
}
