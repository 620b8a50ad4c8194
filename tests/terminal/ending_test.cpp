// Every way the program is ended keeps the records it had not saved: a
// signal while its input never runs dry, while its output takes nothing
// (a pipe nobody reads, a terminal stopped by Ctrl-S) or while it is a
// background job its terminal stopped; a reader that went away; a
// file-size limit during a save and during the copy; the last free name of
// the copy.  The program starts with every signal at its default, as from
// a login shell.  Each row prints how long the end took after its cause
// and what the folder held; no end may take a second.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dialogue.h"
#include "records.h"
#include "text_search.h"

extern char** environ;

namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

const person zhang{7,      "张三",        "北京", "长安街", "13800000000", 1990, 5, 6,
                   "5000", "5000.000000", 22,     3};
const person li{8,        "李四",        "上海", "南京路", "13900000000", 1985, 12, 1,
                "6000.5", "6000.500000", 20,     10};

const std::string menu_prompt = "请输入您的选择：";

enum class wiring {
    pipes,                         // standard input and output pipes, standard error a file
    terminal,                      // all three one terminal, the program in its foreground
    background,                    // the same, until the session's leader takes the terminal
    started_behind,                // the same, the leader keeping the terminal from the start
    started_behind_without_input,  // the same, standard input /dev/null
    // Started behind, at a terminal that lets a background job write
    // (stty -tostop) and a plain one (no modes of the program's own): only
    // the program's foreground check stops it.
    started_behind_writing_freely,
};

// A program under the test's hand.
struct program {
    pid_t pid = -1;
    int typing = -1;  // its standard input, or the terminal's master side
    int output = -1;  // its standard output, or the master side again
    bool output_over = false;
    std::string out;       // what the test read of the output
    std::string err_path;  // standard error, when it is a file
    int error = -1;        // standard error, when it is a pipe the test reads
    // A background program's session leader, which reports each wait
    // status of the program and takes the terminal when told.
    pid_t leader = -1;
    int reports = -1, orders = -1;
    steady::time_point cause;  // when what ends the program was done
    int status = -1;           // its wait status, -1 while it runs
    double took = -1;          // seconds from the cause to the end

    program() = default;
    program(const program&) = delete;
    program& operator=(const program&) = delete;
    ~program() {
        if (status == -1 && pid > 0) {
            kill(pid, SIGKILL);
            if (leader < 0) waitpid(pid, nullptr, 0);
        }
        if (leader > 0) {
            kill(leader, SIGKILL);
            waitpid(leader, nullptr, 0);
        }
        if (output >= 0 && output != typing) close(output);
        for (int fd : {typing, reports, orders, error}) {
            if (fd >= 0) close(fd);
        }
    }
};

// ---------------------------------------------------------------------------
// Starting it.

std::vector<std::string> environment(const char* term) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        bool replaced = std::strncmp(*e, "LANG=", 5) == 0 || std::strncmp(*e, "LC_", 3) == 0 ||
                        std::strncmp(*e, "TERM=", 5) == 0 || std::strncmp(*e, "LANGUAGE=", 9) == 0;
        if (!replaced) env.emplace_back(*e);
    }
    env.push_back("LANG=C.UTF-8");
    env.push_back("LC_ALL=C.UTF-8");
    env.push_back(std::string("TERM=") + term);
    return env;
}

// Where standard error goes when the other two are pipes.
enum class error_to {
    file,         // a file the test reads afterwards
    closed_pipe,  // a pipe nobody will ever read
    pipe,         // a pipe the test reads once the program has ended
};

struct start_plan {
    std::string dir;
    rlim_t size_limit = RLIM_INFINITY;
    error_to error = error_to::file;
    std::vector<char*> envp;
    bool behind = false;      // started as a background job (engineers &)
    bool input_null = false;  // standard input /dev/null (engineers < /dev/null &)
    bool tostop = true;       // the terminal stops a background job that writes
};

// In the child: what it inherits from the test goes back to the defaults.
[[noreturn]] void exec_program(const start_plan& plan) {
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = plan.size_limit;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || chdir(plan.dir.c_str()) != 0) _exit(126);
    char* const argv[] = {const_cast<char*>(ENGINEERS_PROGRAM), nullptr};
    execve(ENGINEERS_PROGRAM, argv, plan.envp.data());
    _exit(127);
}

void start_with_pipes(program& p, const start_plan& plan, const std::string& err_path) {
    int in[2], out[2], err[2] = {-1, -1};
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    if (plan.error != error_to::file) {
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        if (plan.error == error_to::closed_pipe) {
            close(err[0]);
        } else {
            p.error = err[0];
        }
    } else {
        err[1] = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        p.err_path = err_path;
    }
    p.pid = fork();
    if (p.pid == 0) {
        if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(125);
        exec_program(plan);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    p.typing = in[1];
    p.output = out[0];
}

void start_at_terminal(program& p, const start_plan& plan) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    p.pid = fork();
    if (p.pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        if (dup2(slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0) _exit(125);
        exec_program(plan);
    }
    close(slave);
    p.typing = p.output = master;
}

// The leader, as a shell with job control: the program in a process group
// of its own, first in the terminal's foreground, then, once the test
// orders it, behind the leader.  The terminal stops a background job that
// writes to it too (stty tostop).
[[noreturn]] void lead_session(int slave, int reports, int orders, const start_plan& plan) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    signal(SIGTTOU, SIG_IGN);
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (!plan.behind) tcsetpgrp(slave, getpid());
        if (dup2(slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0) _exit(125);
        int null = plan.input_null ? open("/dev/null", O_RDONLY) : -1;
        if (plan.input_null && (null < 0 || dup2(null, 0) < 0)) _exit(125);
        exec_program(plan);
    }
    setpgid(pid, pid);
    if (write(reports, &pid, sizeof pid) != sizeof pid) _exit(1);
    char order;
    if (read(orders, &order, 1) == 1) tcsetpgrp(slave, getpgrp());
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WUNTRACED);
        if (done < 0 && errno == EINTR) continue;
        if (done != pid || write(reports, &status, sizeof status) != sizeof status) _exit(1);
        if (!WIFSTOPPED(status)) _exit(0);
    }
}

void start_in_session(program& p, const start_plan& plan) {
    int master = -1, slave = -1, reports[2], orders[2];
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios modes{};
    ASSERT_EQ(tcgetattr(slave, &modes), 0);
    if (plan.tostop) modes.c_lflag |= TOSTOP;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &modes), 0);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    ASSERT_EQ(pipe2(reports, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(orders, O_CLOEXEC), 0);
    p.leader = fork();
    if (p.leader == 0) lead_session(slave, reports[1], orders[0], plan);
    close(slave);
    close(reports[1]);
    close(orders[0]);
    p.reports = reports[0];
    p.orders = orders[1];
    p.typing = p.output = master;
    ASSERT_EQ(read(p.reports, &p.pid, sizeof p.pid), static_cast<ssize_t>(sizeof p.pid));
}

// ---------------------------------------------------------------------------
// Talking to it.

void send(program& p, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t w = write(p.typing, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(w, 0) << std::strerror(errno);
        done += static_cast<size_t>(w);
    }
}

// Reads what the output has within `ms` milliseconds.
void pump(program& p, int ms) {
    if (p.output < 0 || p.output_over) {
        std::this_thread::sleep_for(milliseconds(ms));
        return;
    }
    pollfd ready{p.output, POLLIN, 0};
    if (poll(&ready, 1, ms) <= 0) return;
    char buf[65536];
    ssize_t n = read(p.output, buf, sizeof buf);
    if (n > 0) {
        p.out.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
        p.output_over = true;  // a terminal's master side says EIO once the program is gone
    }
}

bool wait_for(program& p, const std::string& text, size_t times = 1) {
    auto deadline = steady::now() + std::chrono::seconds(20);
    while (count_of(p.out, text) < times) {
        if (steady::now() > deadline || p.output_over) return false;
        pump(p, 10);
    }
    return true;
}

// The wait status, once the program has ended; -1 while it runs.
int ended(program& p) {
    int status = 0;
    if (p.leader < 0) return waitpid(p.pid, &status, WNOHANG) == p.pid ? status : -1;
    pollfd ready{p.reports, POLLIN, 0};
    while (poll(&ready, 1, 0) == 1) {
        if (read(p.reports, &status, sizeof status) != sizeof status) return -1;
        if (!WIFSTOPPED(status)) return status;
    }
    return -1;
}

// Waits for the end, reading the output meanwhile unless `unread`; after
// five seconds the program is killed.
void finish(program& p, bool unread = false) {
    auto deadline = p.cause + std::chrono::seconds(5);
    while ((p.status = ended(p)) == -1 && steady::now() < deadline) {
        if (unread) {
            std::this_thread::sleep_for(milliseconds(1));
        } else {
            pump(p, 1);
        }
    }
    if (p.status == -1) {
        kill(p.pid, SIGKILL);
        return;
    }
    p.took = std::chrono::duration<double>(steady::now() - p.cause).count();
    while (!unread && p.output >= 0 && !p.output_over) pump(p, 50);
}

// What a pipe holds once every writer is gone.
std::string read_to_end(int fd) {
    std::string all;
    char buf[4096];
    for (pollfd ready{fd, POLLIN, 0}; poll(&ready, 1, 5000) == 1;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        all.append(buf, static_cast<size_t>(n));
    }
    return all;
}

void signal_now(program& p, int sig) {
    p.cause = steady::now();
    kill(p.pid, sig);
}

// ---------------------------------------------------------------------------
// What ends the program, a function for each row.

std::string repeated(const std::string& s, int times) {
    std::string all;
    for (int k = 0; k < times; ++k) all += s;
    return all;
}

// (add one record; yes 8) | engineers, then SIGTERM.
void term_with_endless_input(program& p) {
    send(p, typed_add(zhang));
    int fd = p.typing;
    p.typing = -1;
    std::thread feeder([fd] {
        const std::string lines = repeated("8\n", 2048);
        while (write(fd, lines.data(), lines.size()) > 0) {
        }
        close(fd);
    });
    bool listed = wait_for(p, gbk("姓名：张三"), 3);
    signal_now(p, SIGTERM);
    finish(p);
    feeder.join();
    EXPECT_TRUE(listed) << "the record was never listed";
}

// A pager that stopped reading: standard output fills, then SIGTERM.
void term_with_output_unread(program& p) {
    send(p, typed_add(zhang) + repeated("8\n", 200));
    int held = 0;
    for (auto deadline = steady::now() + std::chrono::seconds(20); steady::now() < deadline;) {
        std::this_thread::sleep_for(milliseconds(50));
        int now = 0;
        ioctl(p.output, FIONREAD, &now);
        if (now > 32768 && now == held) break;
        held = now;
    }
    ASSERT_GT(held, 32768) << "standard output never filled";
    signal_now(p, SIGTERM);
    finish(p, true);
}

// Ctrl-S holds the terminal's output; a listing asked for then cannot be
// shown, and SIGTERM comes.
void term_at_stopped_terminal(program& p) {
    ASSERT_TRUE(wait_for(p, menu_prompt)) << p.out;
    send(p, utf8(typed_add(zhang)));
    ASSERT_TRUE(wait_for(p, menu_prompt, 2)) << p.out;
    send(p, "\x13");
    send(p, "8\n");
    std::this_thread::sleep_for(milliseconds(200));
    signal_now(p, SIGTERM);
    finish(p);
}

// The same with nothing asked: the program waits for input, and what it
// would write on the way out cannot be shown either.
void term_at_stopped_idle_terminal(program& p) {
    ASSERT_TRUE(wait_for(p, menu_prompt)) << p.out;
    send(p, utf8(typed_add(zhang)));
    ASSERT_TRUE(wait_for(p, menu_prompt, 2)) << p.out;
    send(p, "\x13");
    std::this_thread::sleep_for(milliseconds(50));
    signal_now(p, SIGTERM);
    finish(p);
}

// Reading at its terminal in the background, the program is stopped;
// kill %1 sends SIGTERM, then SIGCONT.
void term_when_stopped_in_background(program& p) {
    ASSERT_TRUE(wait_for(p, menu_prompt)) << p.out;
    send(p, utf8(typed_add(zhang)));
    ASSERT_TRUE(wait_for(p, menu_prompt, 2)) << p.out;
    ASSERT_EQ(write(p.orders, "b", 1), 1);
    std::this_thread::sleep_for(milliseconds(50));  // the leader takes the terminal
    send(p, "8\n");
    int status = 0;
    pollfd ready{p.reports, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 10000), 1) << "the program was never stopped";
    ASSERT_EQ(read(p.reports, &status, sizeof status), static_cast<ssize_t>(sizeof status));
    ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTTIN) << "wait status " << status;
    signal_now(p, SIGTERM);
    kill(p.pid, SIGCONT);
    finish(p);
}

// Started with `&`, the program is stopped by the terminal before it
// draws anything (output, or its modes); kill %1 sends SIGTERM, then
// SIGCONT, and the job ends rather than stopping again.
void term_when_started_in_background(program& p) {
    ASSERT_EQ(write(p.orders, "b", 1), 1);  // the leader has the terminal already
    int status = 0;
    pollfd ready{p.reports, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 10000), 1) << "the program was never stopped";
    ASSERT_EQ(read(p.reports, &status, sizeof status), static_cast<ssize_t>(sizeof status));
    ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTTOU) << "wait status " << status;
    signal_now(p, SIGTERM);
    kill(p.pid, SIGCONT);
    finish(p);
}

// { add one; sleep 1; printf '8\n'; } | engineers | head -c 1500
void reader_goes_away(program& p) {
    send(p, typed_add(zhang));
    for (auto deadline = steady::now() + std::chrono::seconds(20); p.out.size() < 1500;) {
        ASSERT_LT(steady::now(), deadline) << "too little output";
        pump(p, 10);
    }
    p.cause = steady::now();
    close(p.output);
    p.output = -1;
    send(p, "8\n");
    close(p.typing);
    p.typing = -1;
    finish(p);
}

// Load six records, delete one, add two: the save must write seven, one
// record past the limit.  Then the input ends.
void save_past_the_limit(program& p) {
    send(p, "11\n2\n1\n" + typed_add(zhang) + typed_add(li) + "6\n");
    ASSERT_TRUE(wait_for(p, echo_gbk(6))) << utf8(p.out);
    ASSERT_TRUE(wait_for(p, prompt_gbk(), 6)) << utf8(p.out);
    p.cause = steady::now();
    close(p.typing);
    p.typing = -1;
    finish(p);
}

void term_after_two(program& p) {
    send(p, typed_add(zhang) + typed_add(li));
    ASSERT_TRUE(wait_for(p, prompt_gbk(), 3)) << utf8(p.out);
    signal_now(p, SIGTERM);
    finish(p);
}

void term_after_one(program& p) {
    send(p, typed_add(zhang));
    ASSERT_TRUE(wait_for(p, prompt_gbk(), 2)) << utf8(p.out);
    signal_now(p, SIGTERM);
    finish(p);
}

// ---------------------------------------------------------------------------
// The folder before the program starts.

const std::string taken = "an earlier copy";

std::string copy_name(int number) {
    return number == 0 ? "engineer.txt.save" : "engineer.txt.save." + std::to_string(number);
}

std::string six_records() {
    std::string all;
    for (int k = 1; k <= 6; ++k) {
        person p = zhang;
        p.id = k;
        all += image(p);
    }
    return all;
}

void copies_up_to(const scratch_dir& dir, int last) {
    for (int k = 0; k <= last; ++k) dir.write(copy_name(k), taken);
}

void earlier_copies_to_98(const scratch_dir& dir) { copies_up_to(dir, 98); }
void earlier_copies_to_99(const scratch_dir& dir) { copies_up_to(dir, 99); }

void six_saved(const scratch_dir& dir) { dir.write("engineer.txt", six_records()); }

// A second name: the save must write the file in place.
void six_saved_linked(const scratch_dir& dir) {
    six_saved(dir);
    ASSERT_EQ(link(dir.file("engineer.txt").c_str(), dir.file("engineer.link").c_str()), 0);
}

// ---------------------------------------------------------------------------
// The table.

struct ending_case {
    const char* label;
    wiring how;
    void (*prepare)(const scratch_dir&);  // may be null
    void (*end)(program&);
    rlim_t size_limit;
    error_to error;
    const char* term;
    // What the end must be.
    int sig;  // the signal that ends it; 0: it exits with status 1
    // The copy's name by its number; -1: no copy is made; kept_aside: the
    // copy keeps its temporary name, every name of the row being taken.
    int copy_number;
    int records;        // the copy holds zhang, or zhang and li
    const char* said;   // standard error, when it is a file or read; null: not looked at
    const char* shown;  // the terminal shows this at the end; null: nothing looked for
    bool kept_six;      // engineer.txt still holds the six records
};

void PrintTo(const ending_case& c, std::ostream* os) { *os << c.label; }

std::string copied(int records) { return records == 2 ? image(zhang) + image(li) : image(zhang); }

std::string saved_as(int number) {
    return "工程师信息未保存，已另存为 " + copy_name(number) + "\n";
}

const std::string copy_failed =
    "工程师信息未保存，另存失败！\nengineer.txt.save：文件超出了允许的大小\n";

constexpr int kept_aside = 100;

// The one name the run made beside the copies that were there before.
std::string made_beside(const std::vector<std::string>& before,
                        const std::vector<std::string>& left) {
    for (const std::string& n : left) {
        if (std::find(before.begin(), before.end(), n) == before.end()) return n;
    }
    return "";
}

class Ending : public ::testing::TestWithParam<ending_case> {
protected:
    static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
    scratch_dir dir;
    scratch_dir aside;
};

TEST_P(Ending, KeepsTheRecords) {
    const ending_case& c = GetParam();
    if (c.prepare) c.prepare(dir);
    std::vector<std::string> before = dir.names();

    start_plan plan;
    plan.dir = dir.path;
    plan.size_limit = c.size_limit;
    plan.error = c.error;
    std::vector<std::string> env = environment(c.term);
    for (std::string& e : env) plan.envp.push_back(e.data());
    plan.envp.push_back(nullptr);
    program p;
    switch (c.how) {
        case wiring::pipes:
            start_with_pipes(p, plan, aside.file("err"));
            break;
        case wiring::terminal:
            start_at_terminal(p, plan);
            break;
        case wiring::background:
            start_in_session(p, plan);
            break;
        case wiring::started_behind:
        case wiring::started_behind_without_input:
        case wiring::started_behind_writing_freely:
            plan.behind = true;
            plan.input_null = c.how == wiring::started_behind_without_input;
            plan.tostop = c.how != wiring::started_behind_writing_freely;
            start_in_session(p, plan);
            break;
    }
    ASSERT_GT(p.pid, 0);
    c.end(p);
    if (HasFatalFailure()) return;

    // For the record of the rows: the names made or kept, and how many
    // were there before.
    std::vector<std::string> left = dir.names();
    std::string listed;
    for (const std::string& n : left) {
        if (std::find(before.begin(), before.end(), n) == before.end() ||
            n.compare(0, 17, "engineer.txt.save") != 0)
            listed += " " + n;
    }
    if (before.size() > 2) {
        listed += (listed.empty() ? " the " : " and the ") + std::to_string(before.size()) +
                  " copies there before";
    }
    if (listed.empty()) listed = " nothing";
    std::printf("%-34s ended %.3f s after its cause; left:%s\n", c.label, p.took, listed.c_str());
    ASSERT_NE(p.status, -1) << "still running 5 s after its cause";
    EXPECT_LT(p.took, 1.0) << "the end took too long";
    if (c.sig != 0) {
        EXPECT_TRUE(WIFSIGNALED(p.status) && WTERMSIG(p.status) == c.sig)
            << "wait status " << p.status;
    } else {
        EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 1)
            << "wait status " << p.status;
    }

    std::vector<std::string> expected = before;
    std::string copy =
        c.copy_number == kept_aside ? made_beside(before, left) : copy_name(c.copy_number);
    if (c.copy_number == kept_aside) {
        EXPECT_EQ(copy.compare(0, 18, "engineer.txt.save-"), 0) << "no copy kept aside: " << copy;
        EXPECT_EQ(copy.size(), 24u) << copy;
        EXPECT_EQ(utf8(aside.read("err")), "工程师信息未保存，已另存为 " + copy + "\n");
    }
    if (c.copy_number >= 0) expected.push_back(copy);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    for (const std::string& n : before) {
        if (n.compare(0, 17, "engineer.txt.save") == 0) {
            EXPECT_EQ(dir.read(n), taken) << n;
        }
    }
    if (c.copy_number >= 0) {
        EXPECT_EQ(dir.read(copy), copied(c.records));
    }
    if (c.kept_six) {
        EXPECT_EQ(dir.read("engineer.txt"), six_records()) << "the old bytes were not kept";
        if (dir.exists("engineer.link")) {
            EXPECT_EQ(dir.read("engineer.link"), six_records());
        }
        EXPECT_NE(p.out.find(echo_gbk(6) + gbk("不能写文件!\n")), std::string::npos) << utf8(p.out);
    }
    if (c.said != nullptr) {
        EXPECT_EQ(utf8(p.error >= 0 ? read_to_end(p.error) : aside.read("err")), c.said);
    }
    if (c.shown != nullptr) {
        EXPECT_NE(p.out.find(c.shown), std::string::npos) << p.out;
    }
    if (c.how != wiring::pipes) {
        termios modes{};
        ASSERT_EQ(tcgetattr(p.typing, &modes), 0);
        EXPECT_TRUE((modes.c_lflag & ECHO) && (modes.c_lflag & ICANON))
            << "the terminal was not put back";
    }
}

const std::string term_saved = saved_as(0);
const std::string input_ended = "输入已结束，工程师信息未保存！\n";
// A save stopped by the limit of a file's size tells why first.
const std::string size_stopped = "engineer.txt：文件超出了允许的大小\n" + input_ended;
const std::string broken_output = input_ended + saved_as(0) + "不能写标准输出!\n";
const std::string term_saved_99 = saved_as(99);

INSTANTIATE_TEST_SUITE_P(
    Ways, Ending,
    ::testing::Values(
        ending_case{"TermWithEndlessInput", wiring::pipes, nullptr, term_with_endless_input,
                    RLIM_INFINITY, error_to::file, "dumb", SIGTERM, 0, 1, term_saved.c_str(),
                    nullptr, false},
        ending_case{"TermWithOutputUnread", wiring::pipes, nullptr, term_with_output_unread,
                    RLIM_INFINITY, error_to::file, "dumb", SIGTERM, 0, 1, term_saved.c_str(),
                    nullptr, false},
        // The same, standard error a second pipe: the copy's name reaches it.
        ending_case{"TermWithOutputUnreadErrorsPiped", wiring::pipes, nullptr,
                    term_with_output_unread, RLIM_INFINITY, error_to::pipe, "dumb", SIGTERM, 0, 1,
                    term_saved.c_str(), nullptr, false},
        ending_case{"TermAtTerminalStoppedByCtrlS", wiring::terminal, nullptr,
                    term_at_stopped_terminal, RLIM_INFINITY, error_to::file, "xterm", SIGTERM, 0, 1,
                    nullptr, nullptr, false},
        ending_case{"TermAtIdleTerminalStoppedByCtrlS", wiring::terminal, nullptr,
                    term_at_stopped_idle_terminal, RLIM_INFINITY, error_to::file, "xterm", SIGTERM,
                    0, 1, nullptr, nullptr, false},
        ending_case{"TermWhenStoppedInBackground", wiring::background, nullptr,
                    term_when_stopped_in_background, RLIM_INFINITY, error_to::file, "dumb", SIGTERM,
                    0, 1, nullptr, "已另存为 engineer.txt.save", false},
        ending_case{"TermWhenStartedInBackground", wiring::started_behind, nullptr,
                    term_when_started_in_background, RLIM_INFINITY, error_to::file, "xterm",
                    SIGTERM, -1, 0, nullptr, nullptr, false},
        ending_case{"TermWhenStartedInBackgroundWithoutInput", wiring::started_behind_without_input,
                    nullptr, term_when_started_in_background, RLIM_INFINITY, error_to::file,
                    "xterm", SIGTERM, -1, 0, nullptr, nullptr, false},
        ending_case{"TermWhenStartedInBackgroundAtAPlainTerminal",
                    wiring::started_behind_writing_freely, nullptr, term_when_started_in_background,
                    RLIM_INFINITY, error_to::file, "dumb", SIGTERM, -1, 0, nullptr, nullptr, false},
        ending_case{"ReaderGoneAway", wiring::pipes, nullptr, reader_goes_away, RLIM_INFINITY,
                    error_to::file, "dumb", 0, 0, 1, broken_output.c_str(), nullptr, false},
        ending_case{"ReaderGoneAwayErrorsToo", wiring::pipes, nullptr, reader_goes_away,
                    RLIM_INFINITY, error_to::closed_pipe, "dumb", 0, 0, 1, nullptr, nullptr, false},
        ending_case{"SizeLimitSavingInPlace", wiring::pipes, six_saved_linked, save_past_the_limit,
                    1024, error_to::file, "dumb", 0, -1, 0, size_stopped.c_str(), nullptr, true},
        ending_case{"SizeLimitSavingANewFile", wiring::pipes, six_saved, save_past_the_limit, 1024,
                    error_to::file, "dumb", 0, -1, 0, size_stopped.c_str(), nullptr, true},
        ending_case{"SizeLimitOnTheCopy", wiring::pipes, nullptr, term_after_two, 200,
                    error_to::file, "dumb", SIGTERM, -1, 0, copy_failed.c_str(), nullptr, false},
        ending_case{"LastFreeName", wiring::pipes, earlier_copies_to_98, term_after_one,
                    RLIM_INFINITY, error_to::file, "dumb", SIGTERM, 99, 1, term_saved_99.c_str(),
                    nullptr, false},
        ending_case{"NoFreeName", wiring::pipes, earlier_copies_to_99, term_after_one,
                    RLIM_INFINITY, error_to::file, "dumb", SIGTERM, kept_aside, 1, nullptr, nullptr,
                    false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
