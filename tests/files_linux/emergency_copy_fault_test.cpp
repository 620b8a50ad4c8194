// Every file call of the emergency copy, spoiled in turn: failed with an
// I/O error, or the program killed just before or just after it, as a kill
// or a power cut would stop it.  Both ways of writing the copy: unnamed
// until it is whole, and under a temporary name where the file system has
// no unnamed files.  Whatever happens, a name of the copy's row holds the
// whole copy or nothing, and what the program says matches what it left.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "dialogue.h"
#include "ending.h"
#include "file_mode.h"
#include "records.h"
#include "shim.h"

namespace {

const person zhang{7,     "zhang",      "hubei", "road-1", "13800000000", 1980, 1, 2,
                   "300", "300.000000", 22,      5};
const person li{8,        "li",          "hunan", "road-2", "13900000000", 1985, 12, 1,
                "6000.5", "6000.500000", 20,      10};

const char* const kinds[] = {"eio", "kill_before", "kill_after"};

bool is_copy_name(const std::string& n) {
    const std::string row = "engineer.txt.save";
    if (n == row) return true;
    if (n.compare(0, row.size() + 1, row + ".") != 0 || n.size() == row.size() + 1) return false;
    return n.find_first_not_of("0123456789", row.size() + 1) == std::string::npos;
}

// Two records typed through pipes, then SIGTERM at the menu's prompt.
run_result copy_run(const scratch_dir& dir, std::vector<std::string> env) {
    for (const std::string& v : shim_env()) env.push_back(v);
    run_options options;
    options.env = env;
    session s(dir, options);
    s.send(typed_add(zhang) + typed_add(li));
    if (!s.wait_for(prompt_gbk(), 3)) return s.wait_end();
    kill(s.pid, SIGTERM);
    return s.wait_end();
}

std::vector<std::string> counted_calls(const std::vector<std::string>& env) {
    scratch_dir dir, logs;
    std::vector<std::string> with_log = env;
    with_log.push_back("FAULT_LOG=" + logs.file("calls"));
    copy_run(dir, with_log);
    return logged_calls(logs.file("calls"));
}

// Where the file system has no unnamed files, and where it has no hard
// links and no renames that keep a taken name (as FAT and exFAT), so that
// the copy is renamed once its name is seen free.
enum class file_system { full, no_unnamed_files, no_links };

void run_table(file_system fs) {
    bool unnamed = fs != file_system::no_unnamed_files;
    std::vector<std::string> env;
    if (!unnamed) env.push_back("FAULT_NO_TMPFILE=1");
    if (fs == file_system::no_links)
        env.push_back("FAULT_ALWAYS=linkat=eperm,link=eperm,renameat2=einval");
    const std::string whole = image(zhang) + image(li);
    const std::string saved = gbk("工程师信息未保存，已另存为 engineer.txt.save\n");
    const std::string failed =
        gbk("工程师信息未保存，另存失败！\n") + failure_told("engineer.txt.save", "输入/输出错误");
    std::vector<std::string> calls = counted_calls(env);
    ASSERT_FALSE(calls.empty());
    // The data file is looked at first (there is none here): records it
    // holds byte for byte need no copy.
    auto made =
        std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c != "lstat"; });
    ASSERT_NE(made, calls.end());
    EXPECT_EQ(*made, unnamed ? "open_tmpfile" : "mkstemp");
    // The folder is synced once the copy has its name, so that the name
    // reaches the disk too.
    size_t named = 0;
    for (size_t k = 0; k < calls.size(); ++k) {
        bool naming = calls[k] == "linkat" || calls[k] == "link" || calls[k] == "rename";
        if (naming) named = k + 1;
    }
    if (fs == file_system::no_links) {
        ASSERT_GT(named, 1u);
        EXPECT_EQ(calls[named - 1], "rename");
        EXPECT_EQ(calls[named - 2], "lstat") << "renamed without a look at the name";
    }
    ASSERT_GT(named, 0u) << "the copy was never named";
    auto folder = std::find(calls.begin() + static_cast<long>(named), calls.end(), "open_folder");
    ASSERT_LT(folder + 1, calls.end()) << "the folder is not synced after the copy is named";
    EXPECT_EQ(*(folder + 1), "fsync") << "the folder is not synced after the copy is named";
    for (size_t call = 1; call <= calls.size(); ++call) {
        const std::string& name = calls[call - 1];
        bool refused = name == "linkat" || name == "link" || name == "renameat2";
        if (fs == file_system::no_links && refused) continue;  // fails whatever is asked
        for (const std::string kind : kinds) {
            SCOPED_TRACE("call " + std::to_string(call) + " (" + calls[call - 1] + "), " + kind);
            scratch_dir dir;
            std::vector<std::string> spoiled = env;
            spoiled.push_back("FAULT_AT=" + std::to_string(call));
            spoiled.push_back("FAULT_KIND=" + kind);
            run_result r = copy_run(dir, spoiled);
            bool killed = kind != "eio";
            EXPECT_EQ(r.signal, killed ? SIGKILL : SIGTERM);
            bool copied = false;
            std::string kept_as;
            for (const std::string& n : dir.names()) {
                if (is_copy_name(n)) {
                    EXPECT_EQ(n, "engineer.txt.save");
                    EXPECT_EQ(dir.read(n), whole) << "a part of a copy under its name";
                    EXPECT_EQ(mode_of(dir.file(n)), 0600u);
                    copied = true;
                } else {
                    // Only a temporary file, and only where it had a name.
                    EXPECT_TRUE(!unnamed || fs == file_system::no_links) << "left behind: " << n;
                    EXPECT_EQ(n.compare(0, 18, "engineer.txt.save-"), 0) << "left behind: " << n;
                    if (killed || calls[call - 1] == "unlink") continue;
                    // A whole copy that could not be named keeps its
                    // temporary name, and is told by it.
                    EXPECT_EQ(dir.read(n), whole) << "a part of a copy kept: " << n;
                    EXPECT_EQ(mode_of(dir.file(n)), 0600u);
                    kept_as = n;
                }
            }
            if (!killed && !kept_as.empty()) {
                EXPECT_FALSE(copied);
                EXPECT_EQ(r.err, gbk("工程师信息未保存，已另存为 ") + kept_as + "\n");
            } else if (!killed) {
                EXPECT_EQ(r.err, copied ? saved : failed);
            }
        }
    }
}

}  // namespace

TEST(EmergencyCopyFaults, NoNameEverHoldsPartOfTheCopy) { run_table(file_system::full); }

TEST(EmergencyCopyFaults, NoNameEverHoldsPartOfTheCopyWithoutUnnamedFiles) {
    run_table(file_system::no_unnamed_files);
}

TEST(EmergencyCopyFaults, NoNameEverHoldsPartOfTheCopyWithoutLinks) {
    run_table(file_system::no_links);
}

// Without links the copy is renamed: never over an earlier copy.
TEST(EmergencyCopyFaults, EarlierCopyStaysWithoutLinks) {
    scratch_dir dir;
    dir.write("engineer.txt.save", "an earlier copy");
    run_result r = copy_run(
        dir, {"FAULT_NO_TMPFILE=1", "FAULT_ALWAYS=linkat=eperm,link=eperm,renameat2=einval"});
    EXPECT_EQ(dir.read("engineer.txt.save"), "an earlier copy");
    EXPECT_EQ(dir.read("engineer.txt.save.1"), image(zhang) + image(li));
    EXPECT_EQ(r.err, gbk("工程师信息未保存，已另存为 engineer.txt.save.1\n"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"engineer.txt.save", "engineer.txt.save.1"}));
}
