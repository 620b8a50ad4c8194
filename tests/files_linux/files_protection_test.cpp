// What the save and the report do with what they find in the file's place:
// a read-only file, a link, something that is not a file; and what the
// program tells when its own output cannot be written.  Linux only: other
// users, links, pipes and devices.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "default_signals.h"
#include "dialogue.h"
#include "ending.h"
#include "file_mode.h"

#ifndef ENGINEERS_DEFAULT_PROGRAM
#define ENGINEERS_DEFAULT_PROGRAM "engineers"
#endif

namespace {

const uid_t nobody = 65534;

std::string program() {
    const char* p = std::getenv("ENGINEERS_PROGRAM");
    return p && *p ? p : ENGINEERS_DEFAULT_PROGRAM;
}

enum class output { file, full_device, closed, closed_pipe };

struct plain_run {
    std::string out, err;
    int status = -1;  // exit status, or -1 when killed
    int signal = 0;
};

// Runs the program in `dir` with `input`, its standard output as asked, as
// `uid` when that is not the current user (which needs root).
plain_run run_as(const scratch_dir& dir, const std::string& input, output to = output::file,
                 uid_t uid = geteuid()) {
    scratch_dir io;
    io.write("in", input);
    int in = open(io.file("in").c_str(), O_RDONLY);
    int out = to == output::full_device ? open("/dev/full", O_WRONLY)
                                        : open(io.file("out").c_str(), O_WRONLY | O_CREAT, 0600);
    int err = open(io.file("err").c_str(), O_WRONLY | O_CREAT, 0600);
    int pipe_fds[2] = {-1, -1};
    if (to == output::closed_pipe && pipe(pipe_fds) == 0) {
        close(pipe_fds[0]);
        out = pipe_fds[1];
    }
    std::string path = program();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        if (to == output::closed) {
            close(1);
        } else {
            dup2(out, 1);
        }
        dup2(err, 2);
        start_with_default_signals();
        if (uid != geteuid() &&
            (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
            _exit(125);
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int fd : {in, out, err}) close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    plain_run r;
    r.out = io.read("out");
    r.err = io.read("err");
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

std::string add_one() { return "1\n7\nzhang\nhubei\nroad-1\n13800000000\n1980 1 2\n300\n22\n5\n"; }

struct operation {
    const char* name;
    const char* typed;
    std::string file, success, cannot_open;
};

const operation save{"Save", "6\n", "engineer.txt", gbk("信息保存成功！\n"),
                     gbk("不能打开文件，请按任意键结束！\n")};
const operation report{"Report", "10\n", "report.txt", gbk("报表生成成功！\n"),
                       gbk("文件打不开！\n")};

void PrintTo(const operation& o, std::ostream* os) { *os << o.name; }

// An operation that was refused: its text once, no success, the `reason`
// on standard error, and the flag still unset, so that the end is refused
// too.
void expect_refused(const operation& op, const plain_run& r, const std::string& reason) {
    EXPECT_NE(r.out.find(echo_gbk(std::atoi(op.typed)) + op.cannot_open + menu_gbk()),
              std::string::npos)
        << utf8(r.out);
    EXPECT_EQ(r.out.find(op.success), std::string::npos);
    EXPECT_EQ(r.err, failure_told(op.file, reason) + gbk("输入已结束，工程师信息未保存！\n"));
    EXPECT_EQ(r.status, 1);
}

void expect_done(const operation& op, const plain_run& r) {
    EXPECT_NE(r.out.find(echo_gbk(std::atoi(op.typed)) + op.success + menu_gbk()),
              std::string::npos)
        << utf8(r.out);
}

std::string read_link(const std::string& path) {
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// Names in `folder` like "real.dat.Ab3xYz": a new file that was not put in
// its place.
std::vector<std::string> strays(const std::string& folder) {
    std::vector<std::string> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 11 && n[n.size() - 7] == '.' &&
                (n.compare(n.size() - 11, 4, ".dat") == 0 ||
                 n.compare(n.size() - 11, 4, ".txt") == 0)) {
                found.push_back(n);
            }
        }
        closedir(d);
    }
    return found;
}

class FileInPlace : public ::testing::TestWithParam<operation> {};

// A file the user made read-only stays as it is; the same file writable is
// replaced, so the refusal is the file's and not the folder's.  Root may
// The folder after `op`: its file, and where a save wrote over a data file
// this run never read, the backup of it.
std::vector<std::string> names_after(const operation& op, bool done) {
    std::vector<std::string> names{op.file};
    if (done && op.file == "engineer.txt") names.push_back("engineer.txt~");
    return names;
}

// write any file, so the program runs as nobody then.
TEST_P(FileInPlace, ReadOnlyFileIsNotReplaced) {
    const operation& op = GetParam();
    uid_t user = geteuid() == 0 ? nobody : geteuid();
    for (mode_t mode : {0444, 0644}) {
        SCOPED_TRACE(mode == 0444 ? "read-only" : "writable");
        scratch_dir dir;
        dir.write(op.file, "old bytes");
        chmod(dir.file(op.file).c_str(), mode);
        if (user != geteuid()) {
            ASSERT_EQ(chown(dir.path.c_str(), user, user), 0);
            ASSERT_EQ(chown(dir.file(op.file).c_str(), user, user), 0);
        }
        plain_run r = run_as(dir, add_one() + op.typed + "0\n", output::file, user);
        if (r.status == 125 || r.status == 127)
            GTEST_SKIP() << "cannot run the program as user " << user;
        if (mode == 0444) {
            expect_refused(op, r, "没有权限");
            EXPECT_EQ(dir.read(op.file), "old bytes");
            EXPECT_EQ(mode_of(dir.file(op.file)), 0444u);
        } else {
            expect_done(op, r);
            EXPECT_NE(dir.read(op.file), "old bytes");
            EXPECT_EQ(mode_of(dir.file(op.file)), 0644u);
        }
        // Data the run never read is kept first where the save goes on.
        EXPECT_EQ(dir.names(), names_after(op, mode != 0444));
    }
}

// Things that are not files: refused before anything is made beside them.
TEST_P(FileInPlace, NotAFileIsRefused) {
    const operation& op = GetParam();
    // The devices are made in the scratch folder, never taken from /dev: a
    // program that wrongly wrote through the link would replace the
    // system's own device.
    struct in_place {
        const char* what;
        bool (*make)(const std::string& path);
    };
    const in_place cases[] = {
        {"a pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }},
        {"a device",
         [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
        {"a link to a device",
         [](const std::string& p) {
             return mknod((p + ".dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                    symlink((p + ".dev").c_str(), p.c_str()) == 0;
         }},
    };
    for (const in_place& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        if (!c.make(dir.file(op.file))) {
            EXPECT_NE(std::string(c.what), "a pipe") << "could not make it";
            continue;  // only root may make a device
        }
        bool linked = std::string(c.what) == "a link to a device";
        plain_run r = run_as(dir, add_one() + op.typed + "0\n");
        expect_refused(op, r, "这个名字下不是普通文件");
        std::vector<std::string> names{op.file};
        if (linked) names.insert(names.begin(), std::string(op.file) + ".dev");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(dir.names(), names);
    }
}

// A link is written through: the file it leads to gets the new bytes and
// keeps its mode, the link stays, and nothing is left in either folder.
TEST_P(FileInPlace, LinkIsWrittenThrough) {
    const operation& op = GetParam();
    struct link_case {
        const char* what;
        std::string to;     // what the link says, from the scratch folder
        std::string real;   // the file it finally leads to
        bool exists;        // the real file is there before
        std::string chain;  // a second link on the way, if any
    };
    scratch_dir elsewhere;
    const link_case cases[] = {
        {"relative, into a folder", "data/real.dat", "data/real.dat", true, ""},
        {"absolute", elsewhere.file("kept.dat"), "", true, ""},
        {"two links", "hop", "data/real.dat", true, "data/real.dat"},
        {"not there yet", "data/new.dat", "data/new.dat", false, ""},
        {"relative to the link's folder", "data/up", "real.dat", true, "../real.dat"},
        {"two relative links, the second text shorter", "data/hop-with-a-long-name", "data/x", true,
         "x"},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        ASSERT_EQ(mkdir(dir.file("data").c_str(), 0755), 0);
        std::string real = c.real.empty() ? c.to : dir.file(c.real);
        if (c.exists) {
            std::ofstream(real) << "old bytes";
            chmod(real.c_str(), 0600);
        }
        ASSERT_EQ(symlink(c.to.c_str(), dir.file(op.file).c_str()), 0);
        if (!c.chain.empty()) {
            std::string hop = c.to[0] == '/' ? c.to : dir.file(c.to);
            ASSERT_EQ(symlink(c.chain.c_str(), hop.c_str()), 0);
        }
        plain_run r = run_as(dir, add_one() + op.typed + "0\n");
        expect_done(op, r);
        EXPECT_EQ(read_link(dir.file(op.file)), c.to) << "the link was replaced";
        std::ifstream f(real, std::ios::binary);
        std::string now((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(now.empty() || now == "old bytes") << "the linked file was not written";
        if (c.exists) {
            EXPECT_EQ(mode_of(real), 0600u);
        }
        EXPECT_EQ(strays(dir.path), std::vector<std::string>{});
        EXPECT_EQ(strays(dir.file("data")), std::vector<std::string>{});
        EXPECT_EQ(strays(elsewhere.path), std::vector<std::string>{});
        unlink(elsewhere.file("kept.dat").c_str());
    }
}

// A chain of links is followed as far as the kernel follows one, and
// refused beyond: "engineer.txt" -> hop1 -> ... -> real.dat.
TEST_P(FileInPlace, LinkChainIsFollowedAsFarAsTheKernelFollowsIt) {
    const operation& op = GetParam();
    for (int links : {39, 40, 41}) {
        SCOPED_TRACE(std::to_string(links) + " links");
        scratch_dir dir;
        dir.write("real.dat", "old bytes");
        for (int k = 0; k < links; ++k) {
            std::string name = k == 0 ? op.file : "hop" + std::to_string(k);
            std::string to = k + 1 == links ? "real.dat" : "hop" + std::to_string(k + 1);
            ASSERT_EQ(symlink(to.c_str(), dir.file(name).c_str()), 0);
        }
        bool within = links <= 40;
        int fd = open(dir.file(op.file).c_str(), O_RDONLY);
        EXPECT_EQ(fd >= 0, within) << "the kernel's limit is not 40";
        if (fd >= 0) close(fd);
        plain_run r = run_as(dir, add_one() + op.typed + "0\n");
        if (within) {
            expect_done(op, r);
            EXPECT_NE(dir.read("real.dat"), "old bytes");
        } else {
            expect_refused(op, r, "链接太多或成环");
            EXPECT_EQ(dir.read("real.dat"), "old bytes");
        }
        EXPECT_EQ(read_link(dir.file(op.file)), "hop1");
        EXPECT_EQ(strays(dir.path), std::vector<std::string>{});
    }
}

// In a folder anyone may write to and only owners may delete from (as /tmp
// is), a link of another user is not followed unless the folder's owner
// made it: the kernel's own rule for such folders.
TEST_P(FileInPlace, ForeignLinkInSharedFolderIsRefused) {
    const operation& op = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    struct shared_case {
        const char* what;
        mode_t folder_mode;
        uid_t folder_owner, link_owner;
        bool followed;
    };
    const shared_case cases[] = {
        {"shared folder, another user's link", 01777, 0, nobody, false},
        {"shared folder, my link", 01777, 0, 0, true},
        {"shared folder, its owner's link", 01777, nobody, nobody, true},
        {"shared folder, a link of a user below its owner", 01777, nobody, 1, false},
        {"group's shared folder, another user's link", 01770, 0, nobody, false},
        {"group's shared folder, its owner's link", 01770, nobody, nobody, true},
        {"private folder, another user's link", 0755, 0, nobody, true},
    };
    for (const shared_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        scratch_dir victim_dir;
        std::string victim = victim_dir.file("victim");
        std::ofstream(victim) << "someone's file";
        ASSERT_EQ(symlink(victim.c_str(), dir.file(op.file).c_str()), 0);
        ASSERT_EQ(lchown(dir.file(op.file).c_str(), c.link_owner, c.link_owner), 0);
        ASSERT_EQ(chown(dir.path.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(chmod(dir.path.c_str(), c.folder_mode), 0);
        plain_run r = run_as(dir, add_one() + op.typed + "0\n");
        if (c.followed) {
            expect_done(op, r);
            EXPECT_NE(victim_dir.read("victim"), "someone's file");
        } else {
            expect_refused(op, r, "没有权限");
            EXPECT_EQ(victim_dir.read("victim"), "someone's file");
        }
        EXPECT_EQ(read_link(dir.file(op.file)), victim);
        EXPECT_EQ(dir.names(), names_after(op, c.followed));
    }
}

// The same rule for a file: in a shared sticky folder, a file another
// user planted there (empty, open to all) is not written, in place or
// otherwise, unless the folder's owner made it.
TEST_P(FileInPlace, ForeignFileInSharedFolderIsNotWritten) {
    const operation& op = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    struct shared_case {
        const char* what;
        mode_t folder_mode;
        uid_t folder_owner, file_owner;
        bool written;
    };
    const shared_case cases[] = {
        {"shared folder, another user's file", 01777, 0, nobody, false},
        {"shared folder, my file", 01777, 0, 0, true},
        {"shared folder, its owner's file", 01777, nobody, nobody, true},
        {"writable folder without the sticky bit, another user's file", 0777, 0, nobody, true},
        {"sticky folder only its owner writes, another user's file", 01755, 0, nobody, true},
        {"group's shared folder, another user's file", 01770, 0, nobody, false},
        {"group's sticky folder only its owner writes, another user's file", 01750, 0, nobody,
         true},
        {"group's folder without the sticky bit, another user's file", 0770, 0, nobody, true},
    };
    for (const shared_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        std::string planted = dir.file(op.file);
        dir.write(op.file, "");
        ASSERT_EQ(chown(planted.c_str(), c.file_owner, c.file_owner), 0);
        ASSERT_EQ(chmod(planted.c_str(), 0666), 0);
        ASSERT_EQ(chown(dir.path.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(chmod(dir.path.c_str(), c.folder_mode), 0);
        plain_run r = run_as(dir, add_one() + op.typed + "0\n");
        struct stat st {};
        ASSERT_EQ(stat(planted.c_str(), &st), 0);
        if (c.written) {
            expect_done(op, r);
            EXPECT_NE(dir.read(op.file), "");
        } else {
            expect_refused(op, r, "没有权限");
            EXPECT_EQ(dir.read(op.file), "") << "written into another user's file";
            EXPECT_EQ(st.st_mode & 07777, 0666u);
        }
        EXPECT_EQ(st.st_uid, c.file_owner);
        EXPECT_EQ(dir.names(), std::vector<std::string>{op.file});
    }
}

// A second hard link to the file, in a sticky folder others may write to
// (all, or a group), may be a trap set by another user to any file of the
// user's: a new file takes the name and the link is cut, which the person
// is told; the other names keep their bytes.  Elsewhere hard links are the
// person's own and are written through.  A file no new file could take
// the place of there (the folder owner's, whose owner the user may not
// give) is not written at all.
TEST_P(FileInPlace, HardLinkInSharedFolderIsCut) {
    const operation& op = GetParam();
    enum class outcome { cut, written_through, refused };
    struct link_case {
        const char* what;
        mode_t folder_mode;
        uid_t folder_owner, file_owner, runner;
        outcome then;
    };
    const uid_t me = geteuid();
    const link_case cases[] = {
        {"shared folder", 01777, me, me, me, outcome::cut},
        {"group's shared folder", 01770, me, me, me, outcome::cut},
        {"private folder", 0755, me, me, me, outcome::written_through},
        {"sticky folder only its owner writes", 01755, me, me, me, outcome::written_through},
        {"group folder without the sticky bit", 0770, me, me, me, outcome::written_through},
        {"shared folder, its owner's file I may write", 01777, nobody, nobody, 1, outcome::refused},
    };
    const std::string told =
        gbk(op.file + " 另有硬链接：在他人可写的文件夹里写成了新文件，其他链接仍是旧内容\n");
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.runner != me && me != 0) continue;  // another user needs root
        scratch_dir dir, home;
        std::string victim = home.file("notes");
        home.write("notes", "someone's notes");
        ASSERT_EQ(chmod(victim.c_str(), 0666), 0);
        ASSERT_EQ(chown(victim.c_str(), c.file_owner, c.file_owner), 0);
        ASSERT_EQ(link(victim.c_str(), dir.file(op.file).c_str()), 0);
        ASSERT_EQ(chown(dir.path.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(chmod(dir.path.c_str(), c.folder_mode), 0);
        plain_run r = run_as(dir, add_one() + op.typed + "0\n", output::file, c.runner);
        if (c.then == outcome::refused) {
            expect_refused(op, r, "文件另有硬链接，在他人可写的文件夹里不写入");
            EXPECT_EQ(dir.read(op.file), "someone's notes");
        } else {
            expect_done(op, r);
            EXPECT_NE(dir.read(op.file).find("zhang"), std::string::npos);
            EXPECT_EQ(r.err.find(told) != std::string::npos, c.then == outcome::cut) << utf8(r.err);
        }
        if (c.then == outcome::written_through) {
            EXPECT_EQ(home.read("notes"), dir.read(op.file));
        } else {
            EXPECT_EQ(home.read("notes"), "someone's notes") << "written through the hard link";
        }
        // A save before any load keeps the bytes it never read in a backup
        // first; one that writes nothing takes it away again.
        const bool backed_up = op.file == std::string("engineer.txt") && c.then != outcome::refused;
        if (backed_up) {
            EXPECT_EQ(dir.names(), (std::vector<std::string>{op.file, op.file + "~"}));
            EXPECT_EQ(dir.read(op.file + "~"), "someone's notes");
        } else {
            EXPECT_EQ(dir.names(), std::vector<std::string>{op.file});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FileInPlace, ::testing::Values(save, report),
                         [](const ::testing::TestParamInfo<operation>& i) {
                             return std::string(i.param.name);
                         });

// A load in a shared sticky folder reads neither a file nor a link another
// user planted there: "文件打不开！" and the roster stays.  Its own file,
// or the folder owner's, is read.
TEST(SharedFolder, LoadReadsNothingPlantedByAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    struct load_case {
        const char* what;
        bool link;
        uid_t folder_owner, owner;
        bool read;
    };
    const load_case cases[] = {
        {"another user's file", false, 0, nobody, false},
        {"another user's link", true, 0, nobody, false},
        {"my file", false, 0, 0, true},
        {"my link", true, 0, 0, true},
        {"the folder owner's file", false, nobody, nobody, true},
    };
    const std::string planted(160, 'p');
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir, elsewhere;
        std::string name = dir.file("engineer.txt");
        if (c.link) {
            elsewhere.write("records", planted);
            ASSERT_EQ(symlink(elsewhere.file("records").c_str(), name.c_str()), 0);
            ASSERT_EQ(lchown(name.c_str(), c.owner, c.owner), 0);
        } else {
            dir.write("engineer.txt", planted);
            ASSERT_EQ(chown(name.c_str(), c.owner, c.owner), 0);
        }
        ASSERT_EQ(chown(dir.path.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);
        // One record typed, then a load and a listing.
        plain_run r = run_as(dir, add_one() + "11\n8\n9\n0\n");
        std::string load = r.out.substr(r.out.find(echo_gbk(11)));
        load = load.substr(0, load.find(menu_gbk()));
        std::string listing = r.out.substr(r.out.find(echo_gbk(8)));
        if (c.read) {
            EXPECT_EQ(load, echo_gbk(11));
            EXPECT_EQ(listing.find("zhang"), std::string::npos)
                << "the planted records were not read";
        } else {
            EXPECT_EQ(load, echo_gbk(11) + gbk("文件打不开！\n")) << utf8(r.out);
            EXPECT_NE(listing.find("zhang"), std::string::npos) << "the roster was replaced";
            EXPECT_NE(r.err.find(failure_told("engineer.txt", "没有权限")), std::string::npos)
                << utf8(r.err);
        }
    }
}

// The names the folder's files were renamed from, as the kernel told them.
std::vector<std::string> renamed_from(int watch) {
    std::vector<std::string> names;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if (e->len > 0) names.emplace_back(e->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return names;
}

// A save killed before its rename leaves its new file under a temporary
// name.  Such a file must not stop the next saves: each save takes a name
// no earlier one took.
TEST(TemporaryName, EachSaveTakesANewOne) {
    scratch_dir dir;
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path.c_str(), IN_MOVED_FROM), 0);
    const std::string saved = gbk("信息保存成功！\n");
    session s(dir);
    s.send(add_one() + "6\n");
    ASSERT_TRUE(s.wait_for(saved)) << utf8(s.out);
    std::vector<std::string> first = renamed_from(watch);
    ASSERT_EQ(first.size(), 1u);
    dir.write(first[0], "stray");
    s.send("6\n");
    ASSERT_TRUE(s.wait_for(prompt_gbk(), 4)) << utf8(s.out);
    run_result r = s.finish();
    close(watch);
    size_t second = r.out.rfind(echo_gbk(6));
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(r.out.compare(second + echo_gbk(6).size(), saved.size(), saved), 0) << utf8(r.out);
    EXPECT_EQ(dir.read(first[0]), "stray");
    EXPECT_EQ(dir.read("engineer.txt").size(), 160u);
}

// Output that never arrived is no success: the program goes on, the files
// are written, and the end tells it on standard error with status 1.  A
// reader that went away is such a failure too, not the end of the program.
TEST(StandardOutput, UnwritableOutputFailsTheRun) {
    const std::string told = gbk("不能写标准输出!\n");
    for (output to : {output::full_device, output::closed, output::file}) {
        SCOPED_TRACE(to == output::full_device ? "/dev/full"
                     : to == output::closed    ? "closed"
                                               : "a file");
        scratch_dir dir;
        plain_run r = run_as(dir, add_one() + "6\n0\n", to);
        EXPECT_EQ(dir.read("engineer.txt").size(), 160u) << "the save did not go on";
        if (to == output::file) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_EQ(r.err, told);
            EXPECT_EQ(r.status, 1);
        }
    }
    scratch_dir dir;
    plain_run r = run_as(dir, add_one() + "6\n0\n", output::closed_pipe);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err, told);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
