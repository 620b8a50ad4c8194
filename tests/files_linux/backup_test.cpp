// The copy of the old records a save in place keeps beside the file,
// "engineer.txt~" or the first free "engineer.txt~1", "~2"...: whole under
// its name however the file system names files, never over an earlier
// one, and removed after a save that succeeded only when this save made
// it.  Linux only: the fault-injection library.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dialogue.h"
#include "file_mode.h"
#include "records.h"
#include "shim.h"

namespace {

const person zhang{7,     "zhang",      "hubei", "road-1", "13800000000", 1980, 1, 2,
                   "300", "300.000000", 22,      5};

const std::string old_data = noise(480, 77);  // three records
const std::string stale = noise(320, 5);      // an earlier save's backup
// Loaded first, so that the save's own backup is what is tested: records the
// run never read would be kept before the save begins.
const std::string save_only = "11\n" + typed_add(zhang) + "6\n0\n";
const std::string saved_data = old_data + image(zhang);

struct backup_row {
    const char* name;
    std::map<std::string, std::string> shim;
    bool stale;          // an "engineer.txt~" that differs is there already
    const char* backup;  // the name the backup takes
};

void PrintTo(const backup_row& r, std::ostream* os) { *os << r.name; }

// The data file with a second name, so that it is written in place.
void write_old(const scratch_dir& dir, bool with_stale) {
    dir.write("engineer.txt", old_data);
    ASSERT_EQ(link(dir.file("engineer.txt").c_str(), dir.file("engineer.link").c_str()), 0);
    if (with_stale) dir.write("engineer.txt~", stale);
}

run_result save_in(const scratch_dir& dir, std::map<std::string, std::string> vars) {
    run_options options;
    options.env = shim_env(vars);
    return run_program(dir, save_only, options);
}

std::vector<std::string> calls_of(const backup_row& row) {
    scratch_dir dir, logs;
    write_old(dir, row.stale);
    std::map<std::string, std::string> vars = row.shim;
    vars["FAULT_LOG"] = logs.file("calls");
    save_in(dir, vars);
    return logged_calls(logs.file("calls"));
}

size_t first(const std::vector<std::string>& calls, const char* name) {
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), name) - calls.begin()) + 1;
}

std::vector<std::string> names_with(bool with_stale, const char* backup) {
    std::vector<std::string> names{"engineer.link", "engineer.txt"};
    if (with_stale) names.push_back("engineer.txt~");
    if (backup) names.push_back(backup);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

class Backup : public ::testing::TestWithParam<backup_row> {};

// Caught just before the file itself is first written, the backup is whole
// under its name and open to its owner alone; an earlier one is as it was.
TEST_P(Backup, WholeUnderItsNameBeforeTheFileIsWritten) {
    const backup_row& row = GetParam();
    std::vector<std::string> calls = calls_of(row);
    size_t written = first(calls, "pwrite");
    ASSERT_LE(written, calls.size()) << "not written in place";
    scratch_dir dir;
    write_old(dir, row.stale);
    std::map<std::string, std::string> vars = row.shim;
    vars["FAULT_AT"] = std::to_string(written);
    vars["FAULT_KIND"] = "kill_before";
    run_result r = save_in(dir, vars);
    EXPECT_EQ(r.status, -1) << "the program was not killed";
    EXPECT_EQ(dir.names(), names_with(row.stale, row.backup));
    EXPECT_EQ(dir.read(row.backup), old_data) << "the backup is not whole";
    EXPECT_EQ(mode_of(dir.file(row.backup)), 0600u);
    EXPECT_EQ(dir.read("engineer.txt"), old_data);
    if (row.stale) {
        EXPECT_EQ(dir.read("engineer.txt~"), stale) << "an earlier backup was replaced";
    }
}

// A save that succeeds removes its own backup, and only that one, and
// syncs the folder once it is gone.
TEST_P(Backup, SavedRemovesOnlyItsOwnBackup) {
    const backup_row& row = GetParam();
    scratch_dir dir, logs;
    write_old(dir, row.stale);
    std::map<std::string, std::string> vars = row.shim;
    vars["FAULT_LOG"] = logs.file("calls");
    run_result r = save_in(dir, vars);
    EXPECT_EQ(shown_by(r.out, 6), gbk("信息保存成功！\n"));
    EXPECT_EQ(dir.read("engineer.txt"), saved_data);
    EXPECT_EQ(dir.read("engineer.link"), saved_data) << "not written in place";
    EXPECT_EQ(dir.names(), names_with(row.stale, nullptr));
    if (row.stale) {
        EXPECT_EQ(dir.read("engineer.txt~"), stale);
    }
    std::vector<std::string> calls = logged_calls(logs.file("calls"));
    size_t removed = 0;
    for (size_t k = 0; k < calls.size(); ++k) {
        if (calls[k] == "unlink") removed = k + 1;
    }
    ASSERT_GT(removed, 0u) << "the backup was never removed";
    ASSERT_LE(removed + 2, calls.size());
    EXPECT_EQ(calls[removed], "open_folder") << "the folder is not synced after the removal";
    EXPECT_EQ(calls[removed + 1], "fsync") << "the folder is not synced after the removal";
}

INSTANTIATE_TEST_SUITE_P(
    Files, Backup,
    ::testing::Values(
        backup_row{"Unnamed", {}, false, "engineer.txt~"},
        backup_row{"NoUnnamedFiles", {{"FAULT_NO_TMPFILE", "1"}}, false, "engineer.txt~"},
        // FAT, exFAT and many FUSE mounts: a rename that never replaces.
        backup_row{
            "LinksRefused", {{"FAULT_ALWAYS", "linkat=eperm,link=eperm"}}, false, "engineer.txt~"},
        // Nor that: the name made anew, open to its owner alone.
        backup_row{"LinksAndRenameRefused",
                   {{"FAULT_ALWAYS", "linkat=eperm,link=eperm,renameat2=einval"}},
                   false,
                   "engineer.txt~"},
        // No /proc, and the descriptor may not be linked by this user.
        backup_row{"NoProcDescriptorLinkRefused",
                   {{"FAULT_NO_PROC", "1"}, {"FAULT_ALWAYS", "linkat=eperm"}},
                   false,
                   "engineer.txt~"},
        backup_row{"NoUnnamedFilesLinksRefused",
                   {{"FAULT_NO_TMPFILE", "1"}, {"FAULT_ALWAYS", "link=eperm"}},
                   false,
                   "engineer.txt~"},
        backup_row{"EarlierBackupThere", {}, true, "engineer.txt~1"},
        backup_row{"EarlierBackupThereLinksAndRenameRefused",
                   {{"FAULT_ALWAYS", "linkat=eperm,link=eperm,renameat2=einval"}},
                   true,
                   "engineer.txt~1"},
        backup_row{"EarlierBackupThereLinksRefused",
                   {{"FAULT_ALWAYS", "linkat=eperm,link=eperm"}},
                   true,
                   "engineer.txt~1"}),
    [](const ::testing::TestParamInfo<backup_row>& i) { return std::string(i.param.name); });

// A save in place with an earlier backup there, killed after each of its
// calls: the earlier backup and the file's old records both survive whole
// somewhere, or the file holds the new records; no name holds part of a
// backup.
TEST(BackupFaults, KilledAfterEveryCallBothVersionsSurvive) {
    for (const backup_row& row :
         {backup_row{"unnamed", {}, true, nullptr},
          backup_row{
              "links refused", {{"FAULT_ALWAYS", "linkat=eperm,link=eperm"}}, true, nullptr}}) {
        std::vector<std::string> calls = calls_of(row);
        int runs = 0;
        for (size_t call = 1; call <= calls.size(); ++call) {
            SCOPED_TRACE(std::string(row.name) + ": killed after call " + std::to_string(call) +
                         " (" + calls[call - 1] + ")");
            scratch_dir dir;
            write_old(dir, true);
            std::map<std::string, std::string> vars = row.shim;
            vars["FAULT_AT"] = std::to_string(call);
            vars["FAULT_KIND"] = "kill_after";
            save_in(dir, vars);
            ++runs;
            EXPECT_EQ(dir.read("engineer.txt~"), stale) << "the earlier backup is lost";
            std::string data = dir.read("engineer.txt");
            bool old_whole = data == old_data;
            for (const std::string& n : dir.names()) {
                if (n == "engineer.txt" || n == "engineer.link" || n == "engineer.txt~") continue;
                ASSERT_EQ(n.compare(0, 13, "engineer.txt~"), 0) << "left behind: " << n;
                bool numbered =
                    n.size() > 13 && n.find_first_not_of("0123456789", 13) == std::string::npos;
                if (numbered) {
                    EXPECT_EQ(dir.read(n), old_data) << "part of a backup under " << n;
                }
                old_whole = old_whole || dir.read(n) == old_data;
            }
            EXPECT_TRUE(old_whole || data == saved_data)
                << "the old records are nowhere whole: " << data.size() << " bytes in the file";
        }
        std::printf("%s: %zu calls, %d runs\n", row.name, calls.size(), runs);
    }
}

// "engineer.txt" a link to a file in another folder, written in place (it
// has a second name there): the copy of its old bytes is named after the
// name the person gave, beside it, where the notices and the guide look;
// nothing is left in the other folder.
TEST(BackupFaults, LinkedFileIsKeptUnderThePersonsName) {
    auto make = [](const scratch_dir& dir) {
        ASSERT_EQ(mkdir(dir.file("data").c_str(), 0700), 0);
        dir.write("data/roster.bin", old_data);
        ASSERT_EQ(link(dir.file("data/roster.bin").c_str(), dir.file("data/second").c_str()), 0);
        ASSERT_EQ(symlink("data/roster.bin", dir.file("engineer.txt").c_str()), 0);
    };
    scratch_dir counted, logs, dir;
    make(counted);
    save_in(counted, {{"FAULT_LOG", logs.file("calls")}});
    std::vector<std::string> calls = logged_calls(logs.file("calls"));
    size_t written = first(calls, "pwrite");
    ASSERT_LE(written, calls.size()) << "not written in place";
    make(dir);
    run_result r =
        save_in(dir, {{"FAULT_AT", std::to_string(written)}, {"FAULT_KIND", "kill_before"}});
    EXPECT_EQ(r.status, -1) << "the program was not killed";
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"data", "engineer.txt", "engineer.txt~"}));
    EXPECT_EQ(dir.read("engineer.txt~"), old_data);
    EXPECT_FALSE(dir.exists("data/roster.bin~")) << "a backup where no one looks";
}

// Saves in place cut off before the file is written, over and over: the
// old records are one version, kept once, in one backup.
TEST(BackupFaults, CutSavesLeaveOneBackupOfTheSameRecords) {
    scratch_dir dir;
    write_old(dir, false);
    for (int save = 0; save < 105; ++save) {
        SCOPED_TRACE("save " + std::to_string(save + 1));
        scratch_dir same, logs;
        for (const std::string& n : dir.names()) {
            if (n != "engineer.link") same.write(n, dir.read(n));
        }
        ASSERT_EQ(link(same.file("engineer.txt").c_str(), same.file("engineer.link").c_str()), 0);
        save_in(same, {{"FAULT_LOG", logs.file("calls")}});
        std::vector<std::string> calls = logged_calls(logs.file("calls"));
        size_t written = first(calls, "pwrite");
        ASSERT_LE(written, calls.size()) << "not written in place";
        run_result r =
            save_in(dir, {{"FAULT_AT", std::to_string(written)}, {"FAULT_KIND", "kill_before"}});
        ASSERT_EQ(r.status, -1) << "the program was not killed";
    }
    EXPECT_EQ(dir.names(), names_with(false, "engineer.txt~"));
    EXPECT_EQ(dir.read("engineer.txt~"), old_data);
    EXPECT_EQ(dir.read("engineer.txt"), old_data);
}

}  // namespace
