/*
 * Gives the fuzz targets a throwaway working directory and the checks they run around each input.
 * enter_private_directory first rewrites the arguments so that relative paths stay valid, then
 * creates a temporary directory, moves into it and registers its removal at exit. Afterwards argv
 * points into the file-scope vectors kept_args and kept_argv. A run takes lowest_free_fd before it
 * and passes that number to check_directory_clean after it, which catches leaked descriptors and
 * stray files.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Stays empty until enter_private_directory fills it, so the exit handler does nothing if the
// directory was never made.
char private_dir[4096];

// Runs at exit: the directory holds only plain files the program made.
void remove_private_directory() {
    if (private_dir[0] == '\0') return;
    if (DIR* d = ::opendir(private_dir)) {
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            std::string path = std::string(private_dir) + "/" + e->d_name;
            ::unlink(path.c_str());
        }
        ::closedir(d);
    }
    ::rmdir(private_dir);
}

// The rewritten arguments must live as long as the process, because libFuzzer keeps reading argv
// through kept_argv.
std::vector<std::string> kept_args;
std::vector<char*> kept_argv;

// A path flag keeps its name; a bare argument is a path as a whole.
size_t path_start(const std::string& arg) {
    static const char* const path_flags[] = {
        "-artifact_prefix=", "-exact_artifact_path=", "-dict="};
    for (const char* flag : path_flags) {
        size_t n = std::strlen(flag);
        if (arg.compare(0, n, flag) == 0) return n;
    }
    // Returns where the path begins. For example "corpus" gives 0, "-dict=d.txt" gives 6, and
    // "-runs=10" or an empty argument gives npos, which leaves it untouched.
    return arg.empty() || arg[0] == '-' ? std::string::npos : 0;
}

void make_paths_absolute(int* argc, char*** argv, const std::string& cwd) {
    bool has_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        // The program name in argv[0] is never rewritten.
        size_t at = i == 0 ? std::string::npos : path_start(arg);
        // With cwd "/home/u", "-dict=d.txt" becomes "-dict=/home/u/d.txt". "-dict=" has at equal
        // to its size and is left as it is.
        if (at != std::string::npos && at < arg.size() && arg[at] != '/') arg.insert(at, cwd + "/");
        if (arg.compare(0, 17, "-artifact_prefix=") == 0) has_prefix = true;
        kept_args.push_back(arg);
    }
    if (!has_prefix) kept_args.push_back("-artifact_prefix=" + cwd + "/");
    // Pointers are taken only after every push_back, since growing the vector could move its
    // strings.
    for (std::string& arg : kept_args) kept_argv.push_back(&arg[0]);
    kept_argv.push_back(nullptr);
    *argc = static_cast<int>(kept_args.size());
    *argv = kept_argv.data();
}

}  // namespace

void fuzz_fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "\nfuzz invariant broken: %s (%s:%d)\n", what, file, line);
    std::abort();
}

void enter_private_directory(int* argc, char*** argv) {
    char cwd[4096];
    FUZZ_CHECK(::getcwd(cwd, sizeof cwd) != nullptr);
    make_paths_absolute(argc, argv, cwd);
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || base[0] == '\0') base = "/tmp";
    std::snprintf(private_dir, sizeof private_dir, "%s/engineers-fuzz.XXXXXX", base);
    if (::mkdtemp(private_dir) == nullptr || ::chdir(private_dir) != 0) {
        std::perror(private_dir);
        std::abort();
    }
    std::atexit(remove_private_directory);
}

int lowest_free_fd() {
    // open returns the lowest free descriptor, so closing it at once yields that number.
    int fd = ::open("/dev/null", O_RDONLY);
    FUZZ_CHECK(fd >= 0);
    ::close(fd);
    return fd;
}

void check_directory_clean(int free_fd_before) {
    FUZZ_CHECK(lowest_free_fd() == free_fd_before);
    DIR* d = ::opendir(".");
    FUZZ_CHECK(d != nullptr);
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        bool known = std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0 ||
                     std::strcmp(n, "engineer.txt") == 0 || std::strcmp(n, "report.txt") == 0;
        if (!known) std::fprintf(stderr, "\nunexpected file: %s\n", n);
        FUZZ_CHECK(known);
    }
    ::closedir(d);
}

void write_whole_file(const char* name, const uint8_t* data, size_t n) {
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    FUZZ_CHECK(fd >= 0);
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        // An interrupted write is retried. Any other failure, or a zero-byte write, aborts.
        if (w < 0 && errno == EINTR) continue;
        FUZZ_CHECK(w > 0);
        data += w;
        n -= static_cast<size_t>(w);
    }
    FUZZ_CHECK(::close(fd) == 0);
}

bool read_whole_file(const char* name, std::string& out) {
    out.clear();
    int fd = ::open(name, O_RDONLY);
    if (fd < 0) {
        // Only a missing file counts as false. Any other open error aborts the run.
        FUZZ_CHECK(errno == ENOENT);
        return false;
    }
    char buf[4096];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        FUZZ_CHECK(r >= 0);
        if (r == 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    ::close(fd);
    return true;
}

void remove_file(const char* name) { FUZZ_CHECK(::unlink(name) == 0 || errno == ENOENT); }

void attach_buffer_console(buffer_console& c, const uint8_t* input, size_t n, bool keep) {
    // The seed mixes the input's length into a fixed constant.
    c.attach_irregular(input, n, 0x9E3779B9u ^ static_cast<uint32_t>(n), keep);
}
