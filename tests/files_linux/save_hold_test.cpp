// Saves where the file system or a neighbour is not a plain local disk: a
// folder that cannot be synced, no chmod, a file that is a mount point, no
// /proc, a folder's default ACL, inode flags, an immutable file, another
// program saving or loading the same file at the same moment.  Each save,
// report and emergency copy either holds or says it failed, and loses
// nothing.  Linux only.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialogue.h"
#include "records.h"
#include "shell.h"
#include "shim.h"
#include "text_search.h"

namespace {

const person zhang{7,     "zhang",      "hubei", "road-1", "13800000000", 1980, 1, 2,
                   "300", "300.000000", 22,      5};

const std::string said_saved = gbk("信息保存成功！\n");
const std::string said_cannot_write = gbk("不能写文件!\n");
const std::string said_save_cannot_open = gbk("不能打开文件，请按任意键结束！\n");
const std::string said_cannot_open = gbk("文件打不开！\n");
const std::string said_reported = gbk("报表生成成功！\n");

const std::string old_data = noise(480, 77);  // three records
const std::string old_report = "an old report\n";

// Add zhang, save, report, end.
const std::string save_and_report = typed_add(zhang) + "6\n10\n0\n";

struct stat_of {
    struct stat st {};
    bool ok;
    explicit stat_of(const std::string& path) : ok(stat(path.c_str(), &st) == 0) {}
};

// The inode flags of a file (chattr's), or -1 where it has none.
long flags_of(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    int flags = 0;
    long r = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : -1;
    close(fd);
    return r;
}

bool set_flags(const std::string& path, const char* chattr) {
    return succeeds(std::string("chattr ") + chattr + " '" + path + "'");
}

// ---------------------------------------------------------------------------
// The file calls that some file systems lack or refuse, made to fail by the
// shim on every call.

enum class old_files { none, plain, linked, flagged };

struct fault_row {
    const char* name;
    std::map<std::string, std::string> shim;
    old_files old;
    bool saved, reported;  // told a success; else "不能写文件!"
    bool in_place;         // the old files keep their inodes
    mode_t mode = 0640;    // the old files' mode
};

void PrintTo(const fault_row& r, std::ostream* os) { *os << r.name; }

class SaveUnderFaults : public ::testing::TestWithParam<fault_row> {};

// Whatever the file system lacks, the new bytes reach the file, success is
// told only where they are sure to stay, and nothing is left beside it.
TEST_P(SaveUnderFaults, NewBytesStayAndNothingIsLeft) {
    const fault_row& row = GetParam();
    scratch_dir dir;
    const char* const files[] = {"engineer.txt", "report.txt"};
    std::vector<std::string> names{"engineer.txt", "report.txt"};
    ino_t inode[2] = {0, 0};
    if (row.old != old_files::none) {
        dir.write("engineer.txt", old_data);
        dir.write("report.txt", old_report);
        for (int k = 0; k < 2; ++k) {
            std::string path = dir.file(files[k]);
            chmod(path.c_str(), row.mode);
            if (row.old == old_files::linked) link(path.c_str(), (path + ".link").c_str());
            if (row.old == old_files::flagged && !set_flags(path, "+A"))
                GTEST_SKIP() << "this file system takes no inode flags";
            inode[k] = stat_of(path).st.st_ino;
        }
        if (row.old == old_files::linked)
            names = {"engineer.txt", "engineer.txt.link", "report.txt", "report.txt.link"};
        // The old data file, which the run never read, is kept first.
        names.push_back("engineer.txt~");
        std::sort(names.begin(), names.end());
    }
    run_options options;
    options.env = shim_env(row.shim);
    run_result r = run_program(dir, save_and_report, options);

    EXPECT_EQ(shown_by(r.out, 6), row.saved ? said_saved : said_cannot_write);
    EXPECT_EQ(shown_by(r.out, 10), row.reported ? said_reported : said_cannot_write);
    EXPECT_EQ(dir.read("engineer.txt"), image(zhang)) << "the new records are not in the file";
    EXPECT_EQ(dir.read("report.txt").compare(0, 4, gbk("测试")), 0)
        << "the new report is not in the file";
    EXPECT_EQ(dir.names(), names) << "a file was left or lost";
    if (row.old != old_files::none) {
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(files[k]);
            stat_of now(dir.file(files[k]));
            EXPECT_EQ(now.st.st_ino == inode[k], row.in_place)
                << (row.in_place ? "not written in place" : "not replaced");
            EXPECT_EQ(now.st.st_mode & 07777, row.mode);
        }
    }
    if (row.old == old_files::linked) {
        EXPECT_EQ(dir.read("engineer.txt.link"), image(zhang));
    }
    EXPECT_EQ(r.status, row.saved ? 0 : 1) << "the flag does not follow what the save told";
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveUnderFaults,
    ::testing::Values(
        // A folder that cannot be synced (VirtualBox shared folders, older
        // CIFS): its sync counts as done.
        fault_row{"FolderSyncUnsupported",
                  {{"FAULT_ALWAYS", "fsync_folder=einval"}},
                  old_files::none,
                  true,
                  true,
                  false},
        fault_row{"FolderSyncUnsupportedInPlace",
                  {{"FAULT_ALWAYS", "fsync_folder=einval"}},
                  old_files::linked,
                  true,
                  true,
                  true},
        // A folder whose sync fails for real: the failure is told, and the
        // new file, whole and synced, stays.
        fault_row{"FolderSyncFails",
                  {{"FAULT_ALWAYS", "fsync_folder=eio"}},
                  old_files::none,
                  false,
                  false,
                  false},
        // A file system without chmod: the files get what it gives, as a
        // shell's ">" does; an old file's mode is kept by writing in place.
        fault_row{
            "NoChmod", {{"FAULT_ALWAYS", "fchmod=enosys"}}, old_files::none, true, true, false},
        fault_row{"NoChmodNoUnnamedFiles",
                  {{"FAULT_ALWAYS", "fchmod=enosys"}, {"FAULT_NO_TMPFILE", "1"}},
                  old_files::none,
                  true,
                  true,
                  false},
        fault_row{"NoChmodOverOldFile",
                  {{"FAULT_ALWAYS", "fchmod=enosys"}},
                  old_files::plain,
                  true,
                  true,
                  true},
        // Where the mode the file system gives is no wider than the old
        // one, a new file takes the old one's place all the same.
        fault_row{"NoChmodOverFileOfTheUsualMode",
                  {{"FAULT_ALWAYS", "fchmod=enosys"}},
                  old_files::plain,
                  true,
                  true,
                  false,
                  0644},
        fault_row{"FixedModesAndOwnersOverFileOfTheUsualMode",
                  {{"FAULT_ALWAYS", "fchown=eperm,fchmod=enotsup"}},
                  old_files::plain,
                  true,
                  true,
                  false,
                  0644},
        fault_row{"FixedOwners",
                  {{"FAULT_ALWAYS", "fchown=eperm,fchmod=eperm"}},
                  old_files::plain,
                  true,
                  true,
                  true},
        // A file that is a mount point, or on another mount than its folder.
        fault_row{
            "RenameBusy", {{"FAULT_ALWAYS", "rename=ebusy"}}, old_files::plain, true, true, true},
        fault_row{"RenameCrossDevice",
                  {{"FAULT_ALWAYS", "rename=exdev"}},
                  old_files::plain,
                  true,
                  true,
                  true},
        // /proc not mounted: the unnamed new file is linked by its descriptor.
        fault_row{"NoProc", {{"FAULT_NO_PROC", "1"}}, old_files::none, true, true, false},
        fault_row{
            "NoProcOverOldFile", {{"FAULT_NO_PROC", "1"}}, old_files::plain, true, true, false},
        // Inode flags a new file cannot be given: the old file is written.
        fault_row{"FlagsCannotBeSet",
                  {{"FAULT_ALWAYS", "ioctl_setflags=eperm"}},
                  old_files::flagged,
                  true,
                  true,
                  true},
        // A file system without locks: the save goes on without one.
        fault_row{
            "NoLocks", {{"FAULT_ALWAYS", "flock=einval"}}, old_files::linked, true, true, true}),
    [](const ::testing::TestParamInfo<fault_row>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The emergency copy on the same file systems: whole under its name and
// told by it, also where the folder could not be synced.

struct copy_row {
    const char* name;
    std::map<std::string, std::string> shim;
};

void PrintTo(const copy_row& r, std::ostream* os) { *os << r.name; }

class EmergencyCopyUnderFaults : public ::testing::TestWithParam<copy_row> {};

TEST_P(EmergencyCopyUnderFaults, WholeCopyStays) {
    const copy_row& row = GetParam();
    scratch_dir dir;
    run_options options;
    options.env = shim_env(row.shim);
    session s(dir, options);
    s.send(typed_add(zhang));
    ASSERT_TRUE(s.wait_for(prompt_gbk(), 2)) << "the record was not added";
    kill(s.pid, SIGTERM);
    run_result r = s.wait_end();
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"engineer.txt.save"});
    EXPECT_EQ(dir.read("engineer.txt.save"), image(zhang)) << "the copy is not whole";
    EXPECT_EQ(r.err, gbk("工程师信息未保存，已另存为 engineer.txt.save\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, EmergencyCopyUnderFaults,
    ::testing::Values(copy_row{"NoChmod", {{"FAULT_ALWAYS", "fchmod=enosys"}}},
                      // FAT, exFAT, many FUSE mounts: no hard links.
                      copy_row{"LinksRefused", {{"FAULT_ALWAYS", "linkat=eperm,link=eperm"}}},
                      copy_row{"NoUnnamedFilesLinksRefused",
                               {{"FAULT_NO_TMPFILE", "1"}, {"FAULT_ALWAYS", "link=eperm"}}},
                      copy_row{"LinksAndRenameRefused",
                               {{"FAULT_ALWAYS", "linkat=eperm,link=eperm,renameat2=einval"}}},
                      copy_row{"NoProcDescriptorLinkRefused",
                               {{"FAULT_NO_PROC", "1"}, {"FAULT_ALWAYS", "linkat=enoent"}}},
                      copy_row{"FolderSyncUnsupported", {{"FAULT_ALWAYS", "fsync_folder=einval"}}},
                      copy_row{"FolderSyncFails", {{"FAULT_ALWAYS", "fsync_folder=eio"}}}),
    [](const ::testing::TestParamInfo<copy_row>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// A new file gets what any new file gets in its folder: the umask's mode, or
// the folder's default ACL, and the folder's group where it hands that on.

struct permission_row {
    const char* name;
    const char* folder_acl;  // for setfacl -d --set, or ""
    bool team_folder;        // the folder's group is "users", setgid
    mode_t umask;
    bool unnamed;  // the file system has unnamed files
};

void PrintTo(const permission_row& r, std::ostream* os) { *os << r.name; }

class NewFilePermissions : public ::testing::TestWithParam<permission_row> {};

struct umask_while {
    mode_t old;
    explicit umask_while(mode_t m) : old(::umask(m)) {}
    ~umask_while() { ::umask(old); }
};

// The ACL and the mode, as getfacl shows them, and the owner and group.
std::string permissions_of(const std::string& path) {
    stat_of s(path);
    size_t slash = path.rfind('/');
    return output_of("cd '" + path.substr(0, slash) + "' && getfacl --omit-header '" +
                     path.substr(slash + 1) + "'") +
           "mode " + std::to_string(s.st.st_mode & 07777) + " owner " +
           std::to_string(s.st.st_uid) + ":" + std::to_string(s.st.st_gid);
}

TEST_P(NewFilePermissions, AsATouchedFile) {
    const permission_row& row = GetParam();
    if (!succeeds("command -v setfacl && command -v getfacl"))
        GTEST_SKIP() << "needs setfacl and getfacl (package acl)";
    scratch_dir dir;
    if (row.team_folder) {
        if (geteuid() != 0) GTEST_SKIP() << "giving the folder to a group needs root";
        ASSERT_EQ(chown(dir.path.c_str(), 0, 100), 0);
        ASSERT_EQ(chmod(dir.path.c_str(), 02770), 0);
    }
    if (*row.folder_acl &&
        !succeeds(std::string("setfacl -d --set '") + row.folder_acl + "' '" + dir.path + "'"))
        GTEST_SKIP() << "this file system takes no default ACL";
    std::map<std::string, std::string> shim;
    if (!row.unnamed) shim["FAULT_NO_TMPFILE"] = "1";
    umask_while masked(row.umask);
    ASSERT_TRUE(succeeds("cd '" + dir.path + "' && touch touched"));
    std::string touched = permissions_of(dir.file("touched"));
    run_options options;
    options.env = shim_env(shim);
    run_result r = run_program(dir, save_and_report, options);
    EXPECT_EQ(shown_by(r.out, 6), said_saved);
    EXPECT_EQ(shown_by(r.out, 10), said_reported);
    for (const char* f : {"engineer.txt", "report.txt"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(permissions_of(dir.file(f)), touched);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"engineer.txt", "report.txt", "touched"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, NewFilePermissions,
    ::testing::Values(permission_row{"Umask022", "", false, 022, true},
                      permission_row{"Umask027NoUnnamedFiles", "", false, 027, false},
                      permission_row{"DefaultAclNamedUser", "u::rw,g::---,o::---,u:daemon:rw,m::rw",
                                     false, 022, true},
                      permission_row{"DefaultAclNamedUserNoUnnamedFiles",
                                     "u::rw,g::---,o::---,u:daemon:rw,m::rw", false, 022, false},
                      permission_row{"TeamFolder", "u::rw,g::rw,o::---,g:users:rw,m::rw", true, 022,
                                     true},
                      permission_row{"TeamFolderNoUnnamedFiles",
                                     "u::rw,g::rw,o::---,g:users:rw,m::rw", true, 077, false}),
    [](const ::testing::TestParamInfo<permission_row>& i) { return std::string(i.param.name); });

// A named new file is open to no one else until it is whole: caught just
// after its bytes are written, it grants nothing the folder's ACL would.
TEST(NewFilePermissions, NamedNewFileIsClosedWhileWritten) {
    if (!succeeds("command -v getfacl")) GTEST_SKIP() << "needs getfacl (package acl)";
    scratch_dir dir;
    if (!succeeds("setfacl -d --set 'u::rw,g::rw,o::r,u:daemon:rw,m::rw' '" + dir.path + "'"))
        GTEST_SKIP() << "this file system takes no default ACL";
    scratch_dir logs;
    run_options counting;
    counting.env = shim_env({{"FAULT_NO_TMPFILE", "1"}, {"FAULT_LOG", logs.file("calls")}});
    {
        scratch_dir first;
        run_program(first, typed_add(zhang) + "6\n0\n", counting);
    }
    std::ifstream f(logs.file("calls"));
    long n = 0, write_at = 0;
    for (std::string name; f >> n >> name;) {
        if (name == "write" && write_at == 0) write_at = n;
    }
    ASSERT_GT(write_at, 0) << "the save wrote nothing";
    run_options killed;
    killed.env = shim_env({{"FAULT_NO_TMPFILE", "1"},
                           {"FAULT_AT", std::to_string(write_at)},
                           {"FAULT_KIND", "kill_after"}});
    run_program(dir, typed_add(zhang) + "6\n0\n", killed);
    std::vector<std::string> names = dir.names();
    ASSERT_EQ(names.size(), 1u) << "no new file was caught while written";
    stat_of caught(dir.file(names[0]));
    EXPECT_EQ(caught.st.st_mode & 077, 0u) << "others may reach the new file before it is whole";
}

// ---------------------------------------------------------------------------
// What an old file is, kept or refused as it should be.

void write_old_files(const scratch_dir& dir) {
    dir.write("engineer.txt", old_data);
    dir.write("report.txt", old_report);
}

// An immutable file may not be opened for writing at all: refused with the
// text of a failed open, and left as it was.
TEST(OldFile, ImmutableFileIsRefusedAsUnopenable) {
    if (geteuid() != 0) GTEST_SKIP() << "making a file immutable needs root";
    scratch_dir dir;
    write_old_files(dir);
    struct unfreeze {
        const scratch_dir& dir;
        ~unfreeze() {
            for (const char* f : {"engineer.txt", "report.txt"}) set_flags(dir.file(f), "-i");
        }
    } later{dir};
    for (const char* f : {"engineer.txt", "report.txt"}) {
        if (!set_flags(dir.file(f), "+i"))
            GTEST_SKIP() << "this file system has no immutable files";
    }
    run_result r = run_program(dir, save_and_report);
    EXPECT_EQ(shown_by(r.out, 6), said_save_cannot_open);
    EXPECT_EQ(shown_by(r.out, 10), said_cannot_open);
    EXPECT_EQ(dir.read("engineer.txt"), old_data);
    EXPECT_EQ(dir.read("report.txt"), old_report);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"engineer.txt", "report.txt"}));
}

// Every mode bit is kept, not only the usual ones.
TEST(OldFile, UnusualModeIsKept) {
    scratch_dir dir;
    write_old_files(dir);
    for (const char* f : {"engineer.txt", "report.txt"}) chmod(dir.file(f).c_str(), 0645);
    ino_t before = stat_of(dir.file("engineer.txt")).st.st_ino;
    run_result r = run_program(dir, save_and_report);
    EXPECT_EQ(shown_by(r.out, 6), said_saved);
    EXPECT_EQ(shown_by(r.out, 10), said_reported);
    for (const char* f : {"engineer.txt", "report.txt"}) {
        EXPECT_EQ(stat_of(dir.file(f)).st.st_mode & 07777, 0645u) << f;
    }
    EXPECT_NE(stat_of(dir.file("engineer.txt")).st.st_ino, before) << "not replaced";
}

// A chown the file system refuses is borne only where the new file has
// the old one's owner and group already: another user's file, which a new
// file would take from them, is written in place and stays theirs.
TEST(OldFile, OwnerThatCannotBeGivenKeepsTheFileInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "giving the file to another user needs root";
    const uid_t nobody = 65534;
    // Another owner, another group: each alone is one a new file lacks.
    for (std::pair<uid_t, gid_t> owner : {std::pair<uid_t, gid_t>{nobody, 0}, {0, nobody}}) {
        SCOPED_TRACE("owner " + std::to_string(owner.first) + ", group " +
                     std::to_string(owner.second));
        scratch_dir dir;
        write_old_files(dir);
        std::string path = dir.file("engineer.txt");
        ASSERT_EQ(chown(path.c_str(), owner.first, owner.second), 0);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        ino_t before = stat_of(path).st.st_ino;
        run_options options;
        options.env = shim_env({{"FAULT_ALWAYS", "fchown=eperm"}});
        run_result r = run_program(dir, save_and_report, options);
        EXPECT_EQ(shown_by(r.out, 6), said_saved);
        EXPECT_EQ(dir.read("engineer.txt"), image(zhang));
        stat_of now(path);
        EXPECT_EQ(now.st.st_ino, before) << "not written in place";
        EXPECT_EQ(now.st.st_uid, owner.first);
        EXPECT_EQ(now.st.st_gid, owner.second);
    }
}

// Inode flags (chattr) go with the records to the new file.
TEST(OldFile, InodeFlagsAreKept) {
    scratch_dir dir;
    write_old_files(dir);
    long before[2];
    const char* files[] = {"engineer.txt", "report.txt"};
    for (int k = 0; k < 2; ++k) {
        if (!set_flags(dir.file(files[k]), "+A +d"))
            GTEST_SKIP() << "this file system takes no inode flags";
        before[k] = flags_of(dir.file(files[k]));
    }
    ino_t inode = stat_of(dir.file("engineer.txt")).st.st_ino;
    run_result r = run_program(dir, save_and_report);
    EXPECT_EQ(shown_by(r.out, 6), said_saved);
    EXPECT_EQ(shown_by(r.out, 10), said_reported);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(flags_of(dir.file(files[k])), before[k]) << files[k] << ": flags lost";
    }
    EXPECT_NE(stat_of(dir.file("engineer.txt")).st.st_ino, inode) << "not replaced";
}

// A file written in place whose old bytes cannot be written back either
// keeps the copy of them: the file may be torn.
TEST(OldFile, CopyOfOldBytesStaysWhenTheyCannotBeWrittenBack) {
    scratch_dir dir;
    write_old_files(dir);
    for (const char* f : {"engineer.txt", "report.txt"}) {
        ASSERT_EQ(link(dir.file(f).c_str(), (dir.file(f) + ".link").c_str()), 0);
    }
    run_options options;
    options.env = shim_env({{"FAULT_ALWAYS", "pwrite=eio"}});
    run_result r = run_program(dir, save_and_report, options);
    EXPECT_EQ(shown_by(r.out, 6), said_cannot_write);
    EXPECT_EQ(shown_by(r.out, 10), said_cannot_write);
    EXPECT_EQ(dir.read("engineer.txt~"), old_data);
    EXPECT_EQ(dir.read("report.txt~"), old_report);
    EXPECT_EQ(dir.read("engineer.txt"), old_data);
}

// A data file bind-mounted from elsewhere, as into a container, cannot be
// replaced by a rename: it is written in place, and stays mounted.
TEST(OldFile, MountedFileIsWrittenInPlace) {
    scratch_dir host, dir;
    host.write("engineer.txt", old_data);
    dir.write("engineer.txt", "");
    if (mount(host.file("engineer.txt").c_str(), dir.file("engineer.txt").c_str(), nullptr, MS_BIND,
              nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a file here";
    struct unmount {
        std::string path;
        ~unmount() { umount2(path.c_str(), MNT_DETACH); }
    } later{dir.file("engineer.txt")};
    run_result r = run_program(dir, typed_add(zhang) + "6\n0\n");
    EXPECT_EQ(shown_by(r.out, 6), said_saved);
    EXPECT_EQ(host.read("engineer.txt"), image(zhang)) << "the mounted file was not written";
    EXPECT_EQ(stat_of(dir.file("engineer.txt")).st.st_ino,
              stat_of(host.file("engineer.txt")).st.st_ino)
        << "the mount was replaced";
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"engineer.txt", "engineer.txt~"}));
    EXPECT_EQ(dir.read("engineer.txt~"), old_data) << "records never read were not kept";
    EXPECT_EQ(r.status, 0);
}

// ---------------------------------------------------------------------------
// Other programs at the same moment.

std::vector<person> team(const char* prefix, int n, int32_t first_id) {
    std::vector<person> all;
    for (int k = 0; k < n; ++k) {
        person p = zhang;
        p.id = first_id + k;
        p.name = prefix + std::to_string(k);
        all.push_back(p);
    }
    return all;
}

std::string typed_team(const std::vector<person>& t) {
    std::string typed;
    for (const person& p : t) typed += typed_add(p);
    return typed;
}

std::string image_of(const std::vector<person>& t) {
    std::string bytes;
    for (const person& p : t) bytes += image(p);
    return bytes;
}

// Every name beside `expected` is a backup of records a program had not
// read (another program's save), each one of the `versions` whole.
void expect_backups(const scratch_dir& dir, const std::vector<std::string>& expected,
                    const std::vector<std::string>& versions) {
    for (const std::string& n : dir.names()) {
        if (std::find(expected.begin(), expected.end(), n) != expected.end()) continue;
        EXPECT_EQ(n.compare(0, 13, "engineer.txt~"), 0) << "left behind: " << n;
        EXPECT_NE(std::find(versions.begin(), versions.end(), dir.read(n)), versions.end())
            << n << " holds no whole version";
    }
}

// Two programs save a file shared by hard links, in place, one byte a
// write, while a third loads and lists it: the file and every listing hold
// one program's records whole, never a mix of both nor half of one.
TEST(OtherPrograms, SavesInPlaceNeverMixAndLoadsNeverTear) {
    const std::vector<person> ten = team("alpha", 10, 100), three = team("beta", 3, 200);
    scratch_dir dir, outs;
    dir.write("engineer.txt", image_of(ten));
    ASSERT_EQ(link(dir.file("engineer.txt").c_str(), dir.file("engineer.link").c_str()), 0);
    const int saves = 12, loads = 30;
    std::string saving;
    for (int k = 0; k < saves; ++k) saving += "6\n";
    std::string loading;
    for (int k = 0; k < loads; ++k) loading += "11\n8\n";
    struct runner {
        std::string typed, out;
    } runners[] = {{typed_team(ten) + saving + "0\n", "ten"},
                   {typed_team(three) + saving + "0\n", "three"},
                   {loading + "9\n0\n", "loads"}};
    std::vector<std::unique_ptr<session>> running;
    for (const runner& ru : runners) {
        outs.write(ru.out, "");
        run_options options;
        options.env = shim_env({{"FAULT_TINY_IO", "1"}});
        options.stdout_path = outs.file(ru.out);
        running.emplace_back(new session(dir, options));
    }
    for (size_t k = 0; k < running.size(); ++k) running[k]->send(runners[k].typed);
    for (auto& s : running) s->finish();

    for (const char* saver : {"ten", "three"}) {
        EXPECT_EQ(count_of(outs.read(saver), said_saved), static_cast<size_t>(saves)) << saver;
    }
    std::string data = dir.read("engineer.txt");
    EXPECT_TRUE(data == image_of(ten) || data == image_of(three))
        << "the records of both programs mixed: " << data.size() << " bytes";
    EXPECT_EQ(dir.read("engineer.link"), data);
    expect_backups(dir, {"engineer.link", "engineer.txt"}, {image_of(ten), image_of(three)});

    std::string listed = outs.read("loads");
    EXPECT_EQ(count_of(listed, said_cannot_open), 0u) << "a load gave up waiting";
    int torn = 0, seen = 0;
    const std::string echo = echo_gbk(8);
    for (size_t at = listed.find(echo); at != std::string::npos; at = listed.find(echo, at + 1)) {
        std::string listing = listed.substr(at, listed.find(menu_gbk(), at) - at);
        size_t alpha = count_of(listing, "alpha"), beta = count_of(listing, "beta");
        bool whole = (alpha == 10 && beta == 0) || (alpha == 0 && beta == 3);
        torn += !whole;
        ++seen;
    }
    EXPECT_EQ(seen, loads);
    EXPECT_EQ(torn, 0) << "loads saw a save in place half done";
}

// A save in place and a load wait a few seconds for another program that
// holds the file, then give up with their failure texts and change
// nothing; one that gets the file within the wait goes on.  A report (or
// a save) by a new file goes on after the wait: the lock only delays it.
TEST(OtherPrograms, HeldFileIsWaitedForThenRefused) {
    scratch_dir held, freed;
    write_old_files(held);
    write_old_files(freed);
    // A second name: the data file can only be written in place.
    ASSERT_EQ(link(held.file("engineer.txt").c_str(), held.file("engineer.link").c_str()), 0);
    // Not inherited by the programs, which would hold the locks too.
    int locks[3] = {open(held.file("engineer.txt").c_str(), O_RDONLY | O_CLOEXEC),
                    open(held.file("report.txt").c_str(), O_RDONLY | O_CLOEXEC),
                    open(freed.file("engineer.txt").c_str(), O_RDONLY | O_CLOEXEC)};
    for (int fd : locks) ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    auto start = std::chrono::steady_clock::now();
    session save(held), report(held), load(held), later(freed);
    // Each input ends its program by itself: a program still reading
    // would keep the others' input open too.
    save.send(typed_add(zhang) + "6\n0\n9\n0\n");
    report.send(typed_add(zhang) + "10\n9\n0\n");
    load.send("11\n0\n");
    later.send(typed_add(zhang) + "6\n0\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    close(locks[2]);
    run_result saved = save.finish(), reported = report.finish(), loaded = load.finish();
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run_result saved_later = later.finish();
    close(locks[0]);
    close(locks[1]);

    EXPECT_EQ(shown_by(saved.out, 6), said_save_cannot_open);
    EXPECT_EQ(shown_by(reported.out, 10), said_reported) << "a lock stopped a report";
    EXPECT_EQ(shown_by(loaded.out, 11), said_cannot_open);
    EXPECT_NE(saved.out.find(gbk("工程师信息未保存，请选择6保存，否则数据丢失！\n")),
              std::string::npos)
        << "the records count as saved";
    EXPECT_GE(waited, 2.0) << "no wait for the other program";
    EXPECT_LE(waited, 10.0);
    EXPECT_EQ(held.read("engineer.txt"), old_data);
    EXPECT_EQ(held.read("report.txt").compare(0, 4, gbk("测试")), 0) << "no new report";
    EXPECT_EQ(held.read("engineer.link"), old_data);
    EXPECT_EQ(held.names(),
              (std::vector<std::string>{"engineer.link", "engineer.txt", "report.txt"}));
    EXPECT_EQ(shown_by(saved_later.out, 6), said_saved);
    EXPECT_EQ(freed.read("engineer.txt"), image(zhang));
}

// A save that waited while another program put a new file in the old one's
// place saves to the new file, not to the old one that has lost its name.
TEST(OtherPrograms, FileReplacedWhileWaitedForIsTheOneSaved) {
    scratch_dir dir;
    write_old_files(dir);
    // Two more links: the old file still has others once it has lost its
    // name, and would be written in place.
    for (const char* other : {"engineer.link", "engineer.link2"}) {
        ASSERT_EQ(link(dir.file("engineer.txt").c_str(), dir.file(other).c_str()), 0);
    }
    int held = open(dir.file("engineer.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    session s(dir);
    s.send(typed_add(zhang) + "6\n0\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dir.write("replacing", "the other program's records");
    ASSERT_EQ(rename(dir.file("replacing").c_str(), dir.file("engineer.txt").c_str()), 0);
    close(held);
    run_result r = s.finish();
    EXPECT_EQ(shown_by(r.out, 6), said_saved);
    EXPECT_EQ(dir.read("engineer.txt"), image(zhang)) << "saved to a file without its name";
    EXPECT_EQ(dir.read("engineer.link"), old_data);
}

// A load that waited for another program's save reads the file that save
// put in place, not the one the name led to before: it lists the new
// records, and a save after it keeps them.
TEST(OtherPrograms, LoadThatWaitedReadsTheReplacingFile) {
    const std::vector<person> theirs = team("theirs", 2, 300);
    scratch_dir dir;
    write_old_files(dir);
    int held = open(dir.file("engineer.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    session s(dir);
    s.send("11\n8\n6\n0\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dir.write("replacing", image_of(theirs));
    ASSERT_EQ(rename(dir.file("replacing").c_str(), dir.file("engineer.txt").c_str()), 0);
    close(held);
    run_result r = s.finish();
    EXPECT_EQ(shown_by(r.out, 11), "") << "the load failed";
    EXPECT_EQ(count_of(r.out, "theirs"), 2u) << "the replaced records were listed";
    EXPECT_EQ(dir.read("engineer.txt"), image_of(theirs))
        << "the other program's records were lost";
}

// A lock another program holds delays a save by a new file: a reader's
// shared lock, held for good, costs the save the wait and no more.  A
// save's exclusive one keeps the old bytes from being read, and so from
// being kept: the save gives up after the wait, and the file stays.
TEST(OtherPrograms, LockHeldForGoodDelaysASaveByANewFile) {
    for (int kind : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(kind == LOCK_SH ? "shared lock" : "exclusive lock");
        scratch_dir dir;
        write_old_files(dir);
        int held = open(dir.file("engineer.txt").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(held, kind | LOCK_NB), 0);
        auto start = std::chrono::steady_clock::now();
        run_result r = run_program(dir, typed_add(zhang) + "6\n0\n");
        double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        close(held);
        if (kind == LOCK_SH) {
            EXPECT_EQ(shown_by(r.out, 6), said_saved);
            EXPECT_EQ(dir.read("engineer.txt"), image(zhang));
            EXPECT_EQ(dir.read("engineer.txt~"), old_data) << "records never read were not kept";
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_EQ(shown_by(r.out, 6), said_save_cannot_open);
            EXPECT_EQ(dir.read("engineer.txt"), old_data);
            EXPECT_EQ(r.status, 1);
        }
        EXPECT_GE(took, 2.9) << "the lock was not waited for";
        EXPECT_LE(took, 3.5) << "the save waited too long";
    }
}

// Three programs saving the same file by new files, over and over at the
// same moment: every save succeeds, and the file holds one program's
// records whole.
TEST(OtherPrograms, ThreeProgramsSavingAtOnceNeverFail) {
    const std::vector<person> teams[] = {team("one", 3, 100), team("two", 2, 200),
                                         team("six", 1, 600)};
    scratch_dir dir, outs;
    dir.write("engineer.txt", old_data);
    const int saves = 40;
    std::string saving;
    for (int k = 0; k < saves; ++k) saving += "6\n";
    std::vector<std::unique_ptr<session>> running;
    for (int k = 0; k < 3; ++k) {
        std::string out = "out" + std::to_string(k);
        outs.write(out, "");
        run_options options;
        options.stdout_path = outs.file(out);
        running.emplace_back(new session(dir, options));
    }
    for (int k = 0; k < 3; ++k) running[k]->send(typed_team(teams[k]) + saving + "0\n");
    for (auto& s : running) s->finish();
    for (int k = 0; k < 3; ++k) {
        std::string out = outs.read("out" + std::to_string(k));
        EXPECT_EQ(count_of(out, said_saved), static_cast<size_t>(saves)) << "program " << k;
        EXPECT_EQ(count_of(out, said_save_cannot_open), 0u) << "program " << k;
        EXPECT_EQ(count_of(out, said_cannot_write), 0u) << "program " << k;
    }
    std::string data = dir.read("engineer.txt");
    EXPECT_TRUE(data == image_of(teams[0]) || data == image_of(teams[1]) ||
                data == image_of(teams[2]))
        << data.size() << " bytes";
    // Each program keeps what another one saved before writing over it.
    expect_backups(dir, {"engineer.txt"},
                   {old_data, image_of(teams[0]), image_of(teams[1]), image_of(teams[2])});
}

}  // namespace
