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
//   FAULT_ALWAYS   "name=kind,...": every call of that name fails with
//                  that error, as on a file system that lacks the call;
//                  kinds eio, eacces, einval, enosys, eperm, ebusy, exdev,
//                  enotsup, enoent;
//                  the name "fsync_folder" is an fsync of a folder
//   FAULT_NO_PROC  1: /proc is not mounted: a link made from a path in it
//                  fails with ENOENT, uncounted
//   FAULT_TINY_IO  1: every read and write of a file moves one byte at most
//
// Opens that create a file are counted as "open_create"; an fsync keeps its
// name whatever it syncs, and the inode flags' ioctl calls are counted as
// "ioctl_getflags" and "ioctl_setflags".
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
#include <linux/fs.h>
#include <sys/file.h>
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
    term_after,
    fail_einval,
    fail_enosys,
    fail_eperm,
    fail_ebusy,
    fail_exdev,
    fail_enotsup,
    fail_enoent
};

// The names the environment gives the kinds, in the order above.
static const char* const kind_names[] = {
    "",        "eio",    "enospc", "eacces", "short", "eintr", "kill_before", "kill_after",
    "sigterm", "einval", "enosys", "eperm",  "ebusy", "exdev", "enotsup",     "enoent"};
#define KINDS ((int)(sizeof kind_names / sizeof kind_names[0]))

static enum kind kind_named(const char* name, size_t len) {
    for (int i = 1; i < KINDS; ++i) {
        if (strlen(kind_names[i]) == len && strncmp(name, kind_names[i], len) == 0)
            return (enum kind)i;
    }
    return none;
}

// FAULT_ALWAYS as read: up to eight calls that always fail.
static struct {
    char name[32];
    enum kind k;
} always[8];
static int always_count;

// The kind FAULT_ALWAYS gives every call of `name`, if any.
static enum kind always_kind(const char* name) {
    for (int i = 0; i < always_count; ++i) {
        if (strcmp(always[i].name, name) == 0) return always[i].k;
    }
    return none;
}
static int no_proc;
static int tiny_io;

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
#define LOOK_UP(ptr, name)                    \
    do {                                      \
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
    if (k) fault = kind_named(k, strlen(k));
    const char* np = getenv("FAULT_NO_PROC");
    no_proc = np && strcmp(np, "1") == 0;
    const char* tw = getenv("FAULT_TINY_IO");
    tiny_io = tw && strcmp(tw, "1") == 0;
    for (const char* a = getenv("FAULT_ALWAYS"); a && *a && always_count < 8;) {
        const char* eq = strchr(a, '=');
        if (!eq) break;
        const char* end = strchr(eq, ',');
        size_t name_len = (size_t)(eq - a);
        size_t kind_len = end ? (size_t)(end - eq - 1) : strlen(eq + 1);
        if (name_len < sizeof always[0].name) {
            memcpy(always[always_count].name, a, name_len);
            always[always_count].name[name_len] = '\0';
            always[always_count].k = kind_named(eq + 1, kind_len);
            ++always_count;
        }
        a = end ? end + 1 : eq + 1 + kind_len;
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
    enum kind always_k = always_kind(name);
    if (always_k != none) return always_k;
    if (calls != fault_at) return none;
    if ((fault == short_io || fault == interrupted) && !read_or_write) return none;
    if (fault == kill_before) kill(getpid(), SIGKILL);
    return fault;
}

// Makes the call fail with the fault's error; returns 0 when it is not an
// error fault.
static int failed(enum kind k) {
    switch (k) {
        case fail_eio:
            errno = EIO;
            return 1;
        case fail_enospc:
            errno = ENOSPC;
            return 1;
        case fail_eacces:
            errno = EACCES;
            return 1;
        case interrupted:
            errno = EINTR;
            return 1;
        case fail_einval:
            errno = EINVAL;
            return 1;
        case fail_enosys:
            errno = ENOSYS;
            return 1;
        case fail_eperm:
            errno = EPERM;
            return 1;
        case fail_ebusy:
            errno = EBUSY;
            return 1;
        case fail_exdev:
            errno = EXDEV;
            return 1;
        case fail_enotsup:
            errno = ENOTSUP;
            return 1;
        case fail_enoent:
            errno = ENOENT;
            return 1;
        default:
            return 0;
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
    if (tiny_io && n > 1) n = 1;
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
        if (tiny_io && n > 1) n = 1;                         \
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
    if (tiny_io && n > 1) n = 1;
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
                       : (flags & O_DIRECTORY)              ? "open_folder"
                       : (flags & O_CREAT)                  ? "open_create"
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
#define SIMPLE(ret, name, params, args) \
    ret name params {                   \
        REAL(ret, name, params);        \
        enum kind k = next(#name, 0);   \
        if (failed(k)) return (ret)-1;  \
        ret r = real args;              \
        after(k);                       \
        return r;                       \
    }

SIMPLE(int, fstat, (int fd, struct stat* st), (fd, st))
SIMPLE(int, stat, (const char* p, struct stat* st), (p, st))
SIMPLE(int, lstat, (const char* p, struct stat* st), (p, st))
SIMPLE(int, access, (const char* p, int m), (p, m))
SIMPLE(ssize_t, readlink, (const char* p, char* b, size_t n), (p, b, n))
SIMPLE(int, fchmod, (int fd, mode_t m), (fd, m))
SIMPLE(int, fdatasync, (int fd), (fd))
SIMPLE(int, link, (const char* a, const char* b), (a, b))
SIMPLE(int, rename, (const char* a, const char* b), (a, b))
SIMPLE(int, renameat, (int a, const char* b, int c, const char* d), (a, b, c, d))
SIMPLE(int, renameat2, (int a, const char* b, int c, const char* d, unsigned f), (a, b, c, d, f))
SIMPLE(int, unlink, (const char* p), (p))
SIMPLE(int, mkstemp, (char* t), (t))
SIMPLE(int, fchown, (int fd, uid_t u, gid_t g), (fd, u, g))
SIMPLE(int, ftruncate, (int fd, off_t n), (fd, n))
SIMPLE(int, ftruncate64, (int fd, off_t n), (fd, n))
SIMPLE(ssize_t, llistxattr, (const char* p, char* l, size_t n), (p, l, n))
SIMPLE(ssize_t, lgetxattr, (const char* p, const char* a, void* v, size_t n), (p, a, v, n))
SIMPLE(int, fsetxattr, (int fd, const char* a, const void* v, size_t n, int f), (fd, a, v, n, f))
SIMPLE(int, fremovexattr, (int fd, const char* a), (fd, a))
SIMPLE(int, flock, (int fd, int op), (fd, op))

// An fsync of a folder may be failed on its own, as file systems that
// cannot sync a folder do.
int fsync(int fd) {
    REAL(int, fsync, (int));
    static int (*real_fstat)(int, struct stat*);
    if (!real_fstat) LOOK_UP(real_fstat, "fstat");
    enum kind k = next("fsync", 0);
    struct stat st;
    if (k == none && real_fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        k = always_kind("fsync_folder");
    if (failed(k)) return -1;
    int r = real(fd);
    after(k);
    return r;
}

int linkat(int a, const char* b, int c, const char* d, int e) {
    REAL(int, linkat, (int, const char*, int, const char*, int));
    setup();
    if (no_proc && strncmp(b, "/proc/", 6) == 0) {
        errno = ENOENT;
        return -1;
    }
    enum kind k = next("linkat", 0);
    if (failed(k)) return -1;
    int r = real(a, b, c, d, e);
    after(k);
    return r;
}

// Only the inode flags' requests are counted; a terminal's are the
// dialogue's.
int ioctl(int fd, unsigned long request, ...) {
    REAL(int, ioctl, (int, unsigned long, ...));
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (request != FS_IOC_GETFLAGS && request != FS_IOC_SETFLAGS) return real(fd, request, arg);
    enum kind k = next(request == FS_IOC_GETFLAGS ? "ioctl_getflags" : "ioctl_setflags", 0);
    if (failed(k)) return -1;
    int r = real(fd, request, arg);
    after(k);
    return r;
}
