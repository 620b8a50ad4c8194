// Records typed at the terminal and not saved, when a hang-up, kill,
// Ctrl-C or Ctrl-\ ends the program: the copy it leaves beside the data
// file, what it says, and how it ends.

#include <gtest/gtest.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "dialogue.h"
#include "file_mode.h"
#include "program_session.h"
#include "records.h"
#include "text_search.h"

namespace {

const std::string program = ENGINEERS_PROGRAM;
const std::string choice_prompt = "请输入您的选择：";
const std::string reset = "\x1b[0m";

const person zhang{7,      "张三",        "北京", "长安街", "13800000000", 1990, 5, 6,
                   "5000", "5000.000000", 22,     3};
const person li{8,        "李四",        "上海", "南京路", "13900000000", 1985, 12, 1,
                "6000.5", "6000.500000", 20,     10};

// What choice 6 writes for the roster of zhang and li, typed through pipes
// in a run of its own.
const std::string& saved_roster() {
    static const std::string bytes = [] {
        scratch_dir dir;
        run_program(dir, typed_add(zhang) + typed_add(li) + "6\n0\n");
        return dir.read("engineer.txt");
    }();
    return bytes;
}

std::string link_target(const std::string& path) {
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// What the program inherits from the test when it starts.
struct start_options {
    int ignored = 0;  // a signal ignored, as nohup ignores SIGHUP
    // Root starts it without its power over file modes, so that a folder
    // read-only to its owner is read-only to the program too.
    bool without_root_override = false;
    // Started from a shell that leads the terminal's session, as in a
    // terminal window or over ssh: a hang-up's SIGHUP goes to the shell.
    // This one stays and passes nothing on.
    bool behind_shell = false;
    // Files may grow no larger (SIGXFSZ ignored): a write past it fails.
    rlim_t file_size_limit = RLIM_INFINITY;
};

// Starts the program in `dir` at a terminal, under a umask that would take
// the owner's rights: the copy's mode must not depend on it.  Null when
// the options cannot be given.  A shell it needs is made in `aside`.
std::unique_ptr<program_session> start(const std::string& dir, const scratch_dir& aside,
                                       const start_options& o = {}) {
    std::string command = program;
    if (o.behind_shell) {
        aside.write("shell", "#!/bin/sh\ntrap : HUP\n'" + program + "'\n");
        if (chmod(aside.file("shell").c_str(), 0700) != 0) return nullptr;
        command = aside.file("shell");
    }
    int bits = prctl(PR_GET_SECUREBITS);
    bool no_root = o.without_root_override && geteuid() == 0;
    if (no_root && prctl(PR_SET_SECUREBITS, bits | SECBIT_NOROOT) != 0) return nullptr;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit cut{o.file_size_limit, limit.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &cut) != 0) return nullptr;
    terminal_setup setup;
    if (o.ignored != 0) setup.ignored.push_back(o.ignored);
    if (o.file_size_limit != RLIM_INFINITY) setup.ignored.push_back(SIGXFSZ);
    mode_t mask = umask(0377);
    auto session = std::make_unique<program_session>(command, dir, stream_kind::terminal,
                                                     stream_kind::terminal, "C.UTF-8", setup);
    umask(mask);
    setrlimit(RLIMIT_FSIZE, &limit);
    if (no_root) prctl(PR_SET_SECUREBITS, bits);
    return session;
}

// Adds a record as typed at the terminal and waits for the menu after it.
bool add(program_session& session, const person& p) {
    session.type(utf8(typed_add(p)));
    return session.wait_for(choice_prompt);
}

class EmergencyCopy : public ::testing::Test {
protected:
    // Ctrl-\ dumps core where the limit allows; the core is no concern of
    // the folder's.
    static void SetUpTestSuite() {
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &core);
    }

    scratch_dir scratch;
    scratch_dir aside;  // what the test needs beside the program's folder
};

// ---------------------------------------------------------------------------
// Ended at the menu with zhang and li typed in.

enum class before { nothing, saved, copy_there, link_there, read_only_folder, no_room_for_copy };

struct ending_case {
    const char* label;
    int sig;
    const char* key;  // typed at the terminal instead of kill(), or null
    bool hang_up;     // the terminal's master side closed instead
    bool behind_shell;
    before setup;
    const char* copy;              // the name the copy gets; null: none is made
    const char* reason = nullptr;  // why none could be made
};

void PrintTo(const ending_case& c, std::ostream* os) { *os << c.label; }

class EndedAtMenu : public EmergencyCopy, public ::testing::WithParamInterface<ending_case> {};

TEST_P(EndedAtMenu, LeavesTheUnsavedRecordsInANewFile) {
    const ending_case& c = GetParam();
    const std::string earlier = "an earlier copy";
    switch (c.setup) {
        case before::copy_there:
            scratch.write("engineer.txt.save", earlier);
            break;
        case before::link_there:  // leading nowhere: following it would make the file it names
            ASSERT_EQ(symlink("elsewhere", scratch.file("engineer.txt.save").c_str()), 0);
            break;
        case before::read_only_folder:
            ASSERT_EQ(chmod(scratch.path.c_str(), 0555), 0);
            break;
        default:
            break;
    }
    // What the folder holds in the end.
    std::vector<std::string> names;
    if (c.setup == before::copy_there || c.setup == before::link_there)
        names.push_back("engineer.txt.save");
    if (c.setup == before::saved) names.push_back("engineer.txt");
    if (c.copy != nullptr) names.push_back(c.copy);
    std::sort(names.begin(), names.end());

    // Room for one record and a piece of the next.
    rlim_t room = c.setup == before::no_room_for_copy ? record::size + 40 : RLIM_INFINITY;
    auto session =
        start(scratch.path, aside, {0, c.setup == before::read_only_folder, c.behind_shell, room});
    if (!session)
        GTEST_SKIP() << "root cannot give up its power over file modes here (no CAP_SETPCAP)";
    ASSERT_TRUE(session->wait_for(choice_prompt)) << session->output();
    ASSERT_TRUE(add(*session, zhang)) << session->output();
    ASSERT_TRUE(add(*session, li)) << session->output();
    if (c.setup == before::saved) {
        session->type("6\r");
        ASSERT_TRUE(session->wait_for("信息保存成功！")) << session->output();
        ASSERT_TRUE(session->wait_for(choice_prompt)) << session->output();
    }
    if (c.hang_up) {
        session->hang_up();
    } else if (c.key != nullptr) {
        session->type(c.key);
    } else {
        session->send_signal(c.sig);
    }
    int status = session->finish();
    chmod(scratch.path.c_str(), 0700);

    ASSERT_NE(status, -1) << "the program did not end";
    // The shell tells a signal's end in its exit status.
    bool ended = c.behind_shell ? WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.sig
                                : WIFSIGNALED(status) && WTERMSIG(status) == c.sig;
    EXPECT_TRUE(ended) << "wait status " << status;
    EXPECT_EQ(scratch.names(), names);
    if (c.copy != nullptr) {
        EXPECT_EQ(scratch.read(c.copy), saved_roster());
        EXPECT_EQ(mode_of(scratch.file(c.copy)), 0600u);
    }
    if (c.setup == before::copy_there) {
        EXPECT_EQ(scratch.read("engineer.txt.save"), earlier);
    }
    if (c.setup == before::link_there) {
        EXPECT_EQ(link_target(scratch.file("engineer.txt.save")), "elsewhere");
    }
    if (c.hang_up) return;  // a hung-up terminal shows nothing more
    // The terminal put back first, then the line on a line of its own.
    std::string said;
    if (c.copy != nullptr) {
        said = "\n工程师信息未保存，已另存为 " + std::string(c.copy) + "\n";
    } else if (c.setup != before::saved) {
        ASSERT_NE(c.reason, nullptr) << "a failed copy's row says why";
        said = "\n工程师信息未保存，另存失败！\nengineer.txt.save：" + std::string(c.reason) + "\n";
    }
    EXPECT_TRUE(ends_with(without_carriage_returns(session->output()), reset + said))
        << session->output();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndedAtMenu,
    ::testing::Values(
        ending_case{"Hangup", SIGHUP, nullptr, true, false, before::nothing, "engineer.txt.save"},
        ending_case{"HangupBehindAShell", SIGHUP, nullptr, true, true, before::nothing,
                    "engineer.txt.save"},
        ending_case{"Term", SIGTERM, nullptr, false, false, before::nothing, "engineer.txt.save"},
        ending_case{"CtrlC", SIGINT, "\x03", false, false, before::nothing, "engineer.txt.save"},
        ending_case{"CtrlBackslash", SIGQUIT, "\x1c", false, false, before::nothing,
                    "engineer.txt.save"},
        ending_case{"SavedRoster", SIGTERM, nullptr, false, false, before::saved, nullptr},
        ending_case{"CopyAlreadyThere", SIGTERM, nullptr, false, false, before::copy_there,
                    "engineer.txt.save.1"},
        ending_case{"LinkAlreadyThere", SIGHUP, nullptr, true, false, before::link_there,
                    "engineer.txt.save.1"},
        ending_case{"ReadOnlyFolder", SIGTERM, nullptr, false, false, before::read_only_folder,
                    nullptr, "没有权限"},
        ending_case{"NoRoomForTheCopy", SIGTERM, nullptr, false, false, before::no_room_for_copy,
                    nullptr, "文件超出了允许的大小"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------
// Ended in the middle of a record's dialogue: the copy holds the records as
// they were before it, whole.

struct midway_case {
    const char* label;
    int records_before;  // zhang, then li
    const char* typed;   // from the menu's prompt to the name
    size_t records_in_copy;
};

void PrintTo(const midway_case& c, std::ostream* os) { *os << c.label; }

class EndedMidway : public EmergencyCopy, public ::testing::WithParamInterface<midway_case> {};

TEST_P(EndedMidway, CopiesTheRecordsAsBefore) {
    const midway_case& c = GetParam();
    auto session = start(scratch.path, aside);
    ASSERT_TRUE(session->wait_for(choice_prompt)) << session->output();
    ASSERT_TRUE(add(*session, zhang)) << session->output();
    if (c.records_before > 1) {
        ASSERT_TRUE(add(*session, li)) << session->output();
    }
    session->type(c.typed);
    ASSERT_TRUE(session->wait_for("籍贯：")) << session->output();
    session->send_signal(SIGTERM);
    int status = session->finish();

    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "wait status " << status;
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"engineer.txt.save"});
    EXPECT_EQ(scratch.read("engineer.txt.save"),
              saved_roster().substr(0, c.records_in_copy * record::size));
}

INSTANTIATE_TEST_SUITE_P(Dialogues, EndedMidway,
                         ::testing::Values(midway_case{"AddingAfterTheName", 1, "1\r8\r王五\r", 1},
                                           midway_case{"ModifyingAfterTheName", 2, "4\r1\r王五\r",
                                                       2}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------

// Started with SIGHUP ignored (nohup), the program is not ended by it and
// the dialogue goes on; a hang-up is then the end of the input and of the
// output, and the program ends as for any output that failed: the unsaved
// record goes to the copy, and the status is 1.
TEST_F(EmergencyCopy, SignalIgnoredAtStartStaysIgnored) {
    auto session = start(scratch.path, aside, {SIGHUP, false, false});
    ASSERT_TRUE(session->wait_for(choice_prompt)) << session->output();
    ASSERT_TRUE(add(*session, zhang)) << session->output();
    session->send_signal(SIGHUP);
    session->type("8\r");
    ASSERT_TRUE(session->wait_for("姓名：张三")) << session->output();
    ASSERT_TRUE(session->wait_for(choice_prompt)) << session->output();
    session->hang_up();
    int status = session->finish();

    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << "wait status " << status;
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"engineer.txt.save"});
}

}  // namespace
