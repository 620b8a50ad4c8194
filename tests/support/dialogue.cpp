/*
 * Runs the program as a child process with its standard input, output and error on pipes, inside a
 * temporary directory that scratch_dir creates and removes with its whole tree. The child may run
 * under a launcher, with an environment, a file-size limit or another user. send writes input
 * while draining output so that neither side blocks. wait_for pumps until awaited text appears or
 * the time runs out, and finish closes input, drains both pipes and reaps the child. Helpers build
 * the GBK menu, prompt and echo texts and cut the output shown for one menu choice.
 */
#include "dialogue.h"
#include "default_signals.h"
#include "text_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#ifndef ENGINEERS_DEFAULT_PROGRAM
#define ENGINEERS_DEFAULT_PROGRAM "engineers"
#endif

namespace {

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty is treated as unset.
    return v && *v ? v : fallback;
}

// The value is in seconds and defaults to 30, giving 30000 ms. A non-numeric value becomes 0
// through atoi.
int timeout_ms() { return std::atoi(env_or("ENGINEERS_TIMEOUT", "30").c_str()) * 1000; }

std::string strip_cr(const std::string& s) {
    if (!crlf_text()) return s;
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a CR directly followed by LF is dropped. "a\r\nb\r" becomes "a\nb\r".
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        r += s[i];
    }
    return r;
}

// The launcher's words come before the program. For example, "valgrind -q" gives valgrind, -q,
// then the program, then the test's arguments.
std::vector<std::string> command_line(const std::vector<std::string>& args) {
    std::vector<std::string> argv;
    std::istringstream launcher(env_or("ENGINEERS_LAUNCHER", ""));
    for (std::string word; launcher >> word;) argv.push_back(word);
    argv.push_back(env_or("ENGINEERS_PROGRAM", ENGINEERS_DEFAULT_PROGRAM));
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

void remove_tree(const std::string& path) {
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::string p = path + "/" + n;
            struct stat st;
            // lstat does not follow symlinks, so a symlink to a directory is unlinked rather than
            // descended into. chmod 0700 lets a directory that a test made unreadable be listed
            // and emptied.
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                chmod(p.c_str(), 0700);
                remove_tree(p);
            } else {
                unlink(p.c_str());
            }
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

// Takes the user and groups of `options` for good; false when refused.
bool become(const run_options& options) {
    // The order matters. Groups and gid must change while the process still has the privilege that
    // setuid gives up.
    std::vector<gid_t> groups(options.groups.begin(), options.groups.end());
    return setgroups(groups.size(), groups.data()) == 0 &&
           setgid(static_cast<gid_t>(options.gid)) == 0 &&
           setuid(static_cast<uid_t>(options.uid)) == 0;
}

}  // namespace

bool under_launcher() { return !env_or("ENGINEERS_LAUNCHER", "").empty(); }
bool crlf_text() { return env_or("ENGINEERS_CRLF", "0") == "1"; }

scratch_dir::scratch_dir() {
    std::string base = env_or("TMPDIR", "/tmp") + "/engineers-test-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp");
    path = buf.data();
}

scratch_dir::~scratch_dir() { remove_tree(path); }

void scratch_dir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(file(name), std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string scratch_dir::read(const std::string& name) const {
    std::ifstream f(file(name), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string scratch_dir::read_text(const std::string& name) const { return strip_cr(read(name)); }

bool scratch_dir::exists(const std::string& name) const {
    struct stat st;
    return lstat(file(name).c_str(), &st) == 0;
}

std::vector<std::string> scratch_dir::names() const {
    std::vector<std::string> result;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") result.push_back(n);
        }
        closedir(d);
    }
    // Sorting makes the list independent of readdir's order.
    std::sort(result.begin(), result.end());
    return result;
}

session::session(const scratch_dir& dir, const run_options& options) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe");
    std::vector<std::string> args = command_line(options.args);
    pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // Once the pipes are on 0, 1 and 2, the original descriptors are closed. Otherwise an
        // extra write end held by the child would keep the parent from ever seeing end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (!options.stdout_path.empty()) {
            // Without O_CREAT, this file must already exist. Setup failures exit with 125 or 126,
            // which keeps them apart from the 127 of a failed exec.
            int fd = open(options.stdout_path.c_str(), O_WRONLY);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(125);
            close(fd);
        }
        for (const std::string& e : options.env) {
            size_t eq = e.find('=');
            // Each entry has the form NAME=value, and the part after the first '=' becomes the
            // value.
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        // SIGXFSZ is ignored under a file-size limit, so a write past the limit fails with an
        // error instead of killing the program.
        const int too_large[] = {SIGXFSZ};
        bool limited = options.file_size_limit >= 0;
        start_with_default_signals(too_large, limited ? 1 : 0);
        if (limited) {
            rlimit lim{static_cast<rlim_t>(options.file_size_limit),
                       static_cast<rlim_t>(options.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        if (options.uid >= 0 && !become(options)) _exit(125);
        std::vector<char*> argv;
        // execvp needs non-const char pointers, so the strings in args lend their buffers.
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_fd = in[1];
    out_fd = out[0];
    err_fd = err[0];
    // Ignoring SIGPIPE means a write to a program that has already exited returns an error instead
    // of killing the test process.
    signal(SIGPIPE, SIG_IGN);
}

session::~session() {
    if (pid > 0) {
        // A session that was never finished still has its child killed and reaped here, so no
        // process outlives the test.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int fd : {in_fd, out_fd, err_fd}) {
        if (fd >= 0) close(fd);
    }
}

void session::send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // Keep draining the program's output so that neither side blocks.
        pollfd p{in_fd, POLLOUT, 0};
        if (poll(&p, 1, 10) > 0) {
            ssize_t w = ::write(in_fd, bytes.data() + done, bytes.size() - done);
            // An error on write, such as after the program exits, stops sending the rest of the
            // input.
            if (w < 0) return;
            done += static_cast<size_t>(w);
        }
        pump(0);
    }
}

// Reads what the program has written; false once both pipes have ended.
bool session::pump(int wait_ms) {
    pollfd p[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int n = poll(p, 2, wait_ms);
    // A poll timeout returns true, since the pipes are still open. A poll error returns false.
    if (n <= 0) return n == 0;
    bool open = false;
    for (int i = 0; i < 2; ++i) {
        int& fd = i == 0 ? out_fd : err_fd;
        if (fd < 0) continue;
        if (p[i].revents) {
            char buf[65536];
            ssize_t r = ::read(fd, buf, sizeof buf);
            if (r > 0) {
                (i == 0 ? out : err).append(buf, static_cast<size_t>(r));
            } else {
                close(fd);
                fd = -1;
                continue;
            }
        }
        open = true;
    }
    return open || out_fd >= 0 || err_fd >= 0;
}

bool session::wait_for(const std::string& bytes, int times) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms());
    for (;;) {
        // CRs are stripped before counting, so awaited text written with plain "\n" matches CRLF
        // output.
        if (count_of(strip_cr(out), bytes) >= static_cast<size_t>(times)) return true;
        bool ended = !pump(50) && out_fd < 0 && err_fd < 0;
        if (ended || std::chrono::steady_clock::now() > deadline) {
            // What the failed assertion cannot show: why the wait ended.
            std::cerr << (ended ? "the program closed its output" : "timed out")
                      << " before showing the awaited text; " << out.size()
                      << " bytes of output; standard error: [" << err << "]\n";
            return false;
        }
    }
}

run_result session::finish() {
    // Closing standard input gives the program end of file, so a dialogue waiting for input can
    // end.
    if (in_fd >= 0) close(in_fd);
    in_fd = -1;
    return wait_end();
}

run_result session::wait_end() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms());
    while ((out_fd >= 0 || err_fd >= 0) && std::chrono::steady_clock::now() < deadline) pump(50);
    run_result r;
    int status = 0;
    // If a pipe is still open at the deadline, the child is killed before waitpid, so waitpid
    // cannot block forever.
    if (out_fd >= 0 || err_fd >= 0) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
    r.out = strip_cr(out);
    r.err = strip_cr(err);
    // status is -1 when the child did not exit normally. signal is 0 unless a signal ended the
    // child.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

run_result run_program(const scratch_dir& dir, const std::string& input,
                       const run_options& options) {
    session s(dir, options);
    s.send(input);
    return s.finish();
}

std::string menu_utf8() {
    static const char* const lines[] = {
        "\t┏━━━━━━━━━━━━━━━━━━━━━━━━┓\n",
        "\t┃                                                ┃\n",
        "\t┃        §§ 软件测试工程师管理系统 §§        ┃\n",
        "\t┃                                                ┃\n",
        "\t┗┳━━━━━━━━━━━━━━━━━━━━━━┳┛\n",
        "\t  ┃■■■■■■■■■■■■■■■■■■■■■■┃  \n",
        "\t  ┃                                            ┃  \n",
        "\t  ┃       ↗1.输入软件测试工程师资料           ┃  \n",
        "\t  ┃       ↗2.删除指定测试工程师资料           ┃  \n",
        "\t  ┃       ↗3.查询软件测试工程师资料           ┃  \n",
        "\t  ┃       ↗4.修改软件测试工程师资料           ┃  \n",
        "\t  ┃       ↗5.计算软件测试工程师的月薪水       ┃  \n",
        "\t  ┃       ↗6.保存新添加的工程师资料           ┃  \n",
        "\t  ┃       ↗7.对测试工程师信息排序             ┃  \n",
        "\t  ┃       ↗8.输出所有测试工程师信息           ┃  \n",
        "\t  ┃       ↗9.清空所有测试工程师数据           ┃  \n",
        "\t  ┃       ↗10.打印软件测试工程师数据报表      ┃  \n",
        "\t  ┃       ↗11.从文件重新导入工程师资料        ┃  \n",
        "\t  ┃       ↗0.结束(编辑工程师信息后提示保存)   ┃  \n",
        "\t  ┃                                            ┃  \n",
        "\t  ┃■■■■■■■■■■■■■■■■■■■■■■┃  \n",
        "\t  ┗━━━━━━━━━━━━━━━━━━━━━━┛  \n\n",
    };
    std::string all;
    for (const char* l : lines) all += l;
    return all;
}

std::string menu_gbk() { return gbk(menu_utf8()); }

std::string prompt_gbk() { return gbk("请输入您的选择："); }

std::string echo_gbk(int choice) { return gbk("您的选择是：" + std::to_string(choice) + "\n\n"); }

// Returns the text between the echo of `choice` and the next menu. It returns the rest of the
// output when no menu follows, and "" when the echo never appears.
std::string shown_by(const std::string& out, int choice) {
    std::string echo = echo_gbk(choice);
    size_t at = out.find(echo);
    if (at == std::string::npos) return "";
    at += echo.size();
    size_t end = out.find(menu_gbk(), at);
    return end == std::string::npos ? out.substr(at) : out.substr(at, end - at);
}

std::string noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        // This is a linear congruential generator. Each byte takes bits 16 and up of the new
        // state, so the same seed always gives the same bytes.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}
