// Preloaded into the program by the fault-injection test: it counts the
// program's file calls and makes one of them fail.
//
// Environment:
//   FAULT_LOG      a file that gets one line for each call counted: "N name"
//   FAULT_AT       the number of the call to spoil, from 1
//   FAULT_KIND     eio, enospc, eacces: the call fails with that error;
//                  short: a read or write moves half the bytes asked for;
//                  eintr: a read or write is interrupted before it starts;
//                  kill_before, kill_after: SIGKILL around the call;
//                  sigterm: SIGTERM just after the call
//   FAULT_NO_TMPFILE  1: every O_TMPFILE open fails with EOPNOTSUPP,
//                  uncounted, as on a file system without it
//
// Reads and writes of standard input, output and error are not counted:
// they are the dialogue, not the files.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

enum kind {
    none,
    fail_eio,
    fail_enospc,
    fail_eacces,
    short_io,
    interrupted,
    kill_before,
    kill_after,
    term_after
};

static long calls;
static long fault_at = -1;
static enum kind fault = none;
static int log_fd = -1;
static int no_tmpfile;
static int ready;

static ssize_t (*real_write)(int, const void*, size_t);
static int (*real_open)(const char*, int, ...);

// The C library's own function; copied, as a data pointer may not be cast
// to a function pointer.
#define LOOK_UP(ptr, name)                  \
    do {                                    \
        void* found = dlsym(RTLD_NEXT, name); \
        memcpy(&(ptr), &found, sizeof found); \
    } while (0)

static void setup(void) {
    if (ready) return;
    ready = 1;
    LOOK_UP(real_write, "write");
    LOOK_UP(real_open, "open");
    const char* at = getenv("FAULT_AT");
    const char* k = getenv("FAULT_KIND");
    const char* log = getenv("FAULT_LOG");
    const char* nt = getenv("FAULT_NO_TMPFILE");
    no_tmpfile = nt && strcmp(nt, "1") == 0;
    if (at) fault_at = atol(at);
    if (k) {
        static const char* const names[] = {"",      "eio",         "enospc",     "eacces", "short",
                                            "eintr", "kill_before", "kill_after", "sigterm"};
        for (int i = 1; i < 9; ++i) {
            if (strcmp(k, names[i]) == 0) fault = (enum kind)i;
        }
    }
    if (log) log_fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// Counts a call; returns the fault to make of it, if any.
static enum kind next(const char* name, int read_or_write) {
    setup();
    ++calls;
    if (log_fd >= 0) {
        char line[96];
        int n = snprintf(line, sizeof line, "%ld %s\n", calls, name);
        real_write(log_fd, line, (size_t)n);
    }
    if (calls != fault_at) return none;
    if ((fault == short_io || fault == interrupted) && !read_or_write) return none;
    if (fault == kill_before) kill(getpid(), SIGKILL);
    return fault;
}

// Makes the call fail with the fault's error; returns 0 when it is not an
// error fault.
static int failed(enum kind k) {
    switch (k) {
        case fail_eio: errno = EIO; return 1;
        case fail_enospc: errno = ENOSPC; return 1;
        case fail_eacces: errno = EACCES; return 1;
        case interrupted: errno = EINTR; return 1;
        default: return 0;
    }
}

static void after(enum kind k) {
    if (k == kill_after) kill(getpid(), SIGKILL);
    if (k == term_after) kill(getpid(), SIGTERM);
}

#define REAL(ret, name, args) \
    static ret(*real) args;   \
    if (!real) LOOK_UP(real, #name)

ssize_t read(int fd, void* buf, size_t n) {
    REAL(ssize_t, read, (int, void*, size_t));
    if (fd <= 2) return real(fd, buf, n);
    enum kind k = next("read", 1);
    if (failed(k)) return -1;
    if (k == short_io && n > 1) n /= 2;
    ssize_t r = real(fd, buf, n);
    after(k);
    return r;
}

// The in-place write reads and writes at an offset; the same faults apply.
#define AT_OFFSET(name, buf_type, real_fn)                   \
    ssize_t name(int fd, buf_type buf, size_t n, off_t at) { \
        REAL(ssize_t, name, (int, buf_type, size_t, off_t)); \
        enum kind k = next(#real_fn, 1);                     \
        if (failed(k)) return -1;                            \
        if (k == short_io && n > 1) n /= 2;                  \
        ssize_t r = real(fd, buf, n, at);                    \
        after(k);                                            \
        return r;                                            \
    }

AT_OFFSET(pread, void*, pread)
AT_OFFSET(pread64, void*, pread)
AT_OFFSET(pwrite, const void*, pwrite)
AT_OFFSET(pwrite64, const void*, pwrite)

ssize_t write(int fd, const void* buf, size_t n) {
    setup();
    if (fd <= 2) return real_write(fd, buf, n);
    enum kind k = next("write", 1);
    if (failed(k)) return -1;
    if (k == short_io && n > 1) n /= 2;
    ssize_t r = real_write(fd, buf, n);
    after(k);
    return r;
}

int open(const char* path, int flags, ...) {
    setup();
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = (mode_t)va_arg(ap, int);
        va_end(ap);
    }
    if (no_tmpfile && (flags & __O_TMPFILE) == __O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    enum kind k = next((flags & __O_TMPFILE) == __O_TMPFILE ? "open_tmpfile"
                       : (flags & O_DIRECTORY)               ? "open_folder"
                                                             : "open",
                       0);
    if (failed(k)) return -1;
    int r = real_open(path, flags, mode);
    after(k);
    return r;
}

int close(int fd) {
    REAL(int, close, (int));
    if (fd <= 2 || fd == log_fd) return real(fd);
    enum kind k = next("close", 0);
    if (failed(k)) {
        real(fd);  // as Linux does: the descriptor is gone whatever close says
        return -1;
    }
    int r = real(fd);
    after(k);
    return r;
}

// The calls below all take the same course: count, maybe fail, call, maybe
// die.
#define SIMPLE(ret, name, params, args)             \
    ret name params {                               \
        REAL(ret, name, params);                    \
        enum kind k = next(#name, 0);               \
        if (failed(k)) return (ret)-1;              \
        ret r = real args;                          \
        after(k);                                   \
        return r;                                   \
    }

SIMPLE(int, fstat, (int fd, struct stat* st), (fd, st))
SIMPLE(int, stat, (const char* p, struct stat* st), (p, st))
SIMPLE(int, lstat, (const char* p, struct stat* st), (p, st))
SIMPLE(int, access, (const char* p, int m), (p, m))
SIMPLE(ssize_t, readlink, (const char* p, char* b, size_t n), (p, b, n))
SIMPLE(int, fchmod, (int fd, mode_t m), (fd, m))
SIMPLE(int, fsync, (int fd), (fd))
SIMPLE(int, fdatasync, (int fd), (fd))
SIMPLE(int, linkat, (int a, const char* b, int c, const char* d, int e), (a, b, c, d, e))
SIMPLE(int, link, (const char* a, const char* b), (a, b))
SIMPLE(int, rename, (const char* a, const char* b), (a, b))
SIMPLE(int, renameat, (int a, const char* b, int c, const char* d), (a, b, c, d))
SIMPLE(int, unlink, (const char* p), (p))
SIMPLE(int, mkstemp, (char* t), (t))
SIMPLE(int, fchown, (int fd, uid_t u, gid_t g), (fd, u, g))
SIMPLE(int, ftruncate, (int fd, off_t n), (fd, n))
SIMPLE(int, ftruncate64, (int fd, off_t n), (fd, n))
SIMPLE(ssize_t, llistxattr, (const char* p, char* l, size_t n), (p, l, n))
SIMPLE(ssize_t, lgetxattr, (const char* p, const char* a, void* v, size_t n), (p, a, v, n))
SIMPLE(int, fsetxattr, (int fd, const char* a, const void* v, size_t n, int f), (fd, a, v, n, f))
SIMPLE(int, fremovexattr, (int fd, const char* a), (fd, a))
