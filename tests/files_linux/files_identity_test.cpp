// Who may read and write the data file and the report after a save: the
// owner, the group, the ACL, the attributes and the hard links of the old
// file are all kept, by a new file that carries them or by writing the old
// one in place.  Linux only: other users, ACLs, attributes, links.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogue.h"
#include "ending.h"
#include "records.h"
#include "shell.h"

namespace {

const person zhang{7,     "zhang",      "hubei", "road-1", "13800000000", 1980, 1, 2,
                   "300", "300.000000", 22,      5};
const person li{12,     "li",          "guangdong", "road-2", "13911112222", 1990, 12, 31,
                "4500", "4500.000000", 20,          3};

bool have_tools() {
    return succeeds(
        "{ command -v setfacl && command -v getfacl && command -v setfattr && command -v getfattr; "
        "}");
}

// All that decides who may read and write a file, as the tools show it.
struct identity {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    ino_t inode = 0;
    std::string acl, attributes, listing;

    bool operator==(const identity& o) const {
        return owner == o.owner && group == o.group && mode == o.mode && links == o.links &&
               acl == o.acl && attributes == o.attributes;
    }
};

identity identity_of(const std::string& path) {
    identity id;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        id.owner = st.st_uid;
        id.group = st.st_gid;
        id.mode = st.st_mode & 07777;
        id.links = st.st_nlink;
        id.inode = st.st_ino;
    }
    size_t slash = path.rfind('/');
    std::string in_folder = "cd '" + path.substr(0, slash) + "' && ";
    std::string name = "'" + path.substr(slash + 1) + "'";
    id.acl = output_of(in_folder + "getfacl --omit-header " + name);
    id.attributes = output_of(in_folder + "getfattr -d -m - " + name + " | tail -n +2");
    id.listing = output_of(in_folder + "ls -l " + name);
    return id;
}

std::string one_line(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    for (char& c : s) c = c == '\n' ? ' ' : c;
    return s;
}

void show(const char* when, const identity& id) {
    std::printf("  %s: %s | links %lu | %s| %s\n", when, one_line(id.listing).c_str(),
                static_cast<unsigned long>(id.links), one_line(id.acl).c_str(),
                one_line(id.attributes).c_str());
}

// A group by name; -1 when the system has none of that name.
long gid_of(const char* name) {
    group* g = getgrnam(name);
    return g ? static_cast<long>(g->gr_gid) : -1;
}

struct identity_case {
    const char* name;
    const char* owner;  // "user:group" for chown, "" to keep the test's own
    mode_t mode;
    const char* acl;         // for setfacl --set, or ""
    const char* attribute;   // "name=value" for setfattr, or ""
    const char* folder_acl;  // a default ACL the folder gives new files, or ""
    bool linked;             // a second hard link beside the file
    bool folder_closed;      // the folder is root's 0755; else the runner's
    const char* runner;      // who saves: "" the test's own user
    const char* groups;      // the runner's supplementary group, or ""
    bool in_place;           // written over the old inode
};

void PrintTo(const identity_case& c, std::ostream* os) { *os << c.name; }

class FileIdentity : public ::testing::TestWithParam<identity_case> {};

const char* const file_names[] = {"engineer.txt", "report.txt"};

// Sets up both files as the case says; false with `why` when this machine
// cannot.
bool prepare(const identity_case& c, const scratch_dir& dir, std::string& why) {
    for (const char* f : file_names) {
        std::string path = dir.file(f);
        dir.write(f, noise(480, 5));
        chmod(path.c_str(), c.mode);
        if (*c.owner && !succeeds(std::string("chown ") + c.owner + " '" + path + "'")) {
            why = std::string("cannot give the file to ") + c.owner;
            return false;
        }
        if (*c.acl && !succeeds(std::string("setfacl --set '") + c.acl + "' '" + path + "'")) {
            why = "this file system takes no ACL";
            return false;
        }
        std::string attr = c.attribute;
        size_t eq = attr.find('=');
        if (!attr.empty() && !succeeds("setfattr -n '" + attr.substr(0, eq) + "' -v '" +
                                       attr.substr(eq + 1) + "' '" + path + "'")) {
            why = "this file system takes no user attributes";
            return false;
        }
        if (c.linked && link(path.c_str(), (path + ".link").c_str()) != 0) {
            why = "cannot make a hard link";
            return false;
        }
    }
    if (*c.folder_acl &&
        !succeeds(std::string("setfacl -d --set '") + c.folder_acl + "' '" + dir.path + "'")) {
        why = "this file system takes no default ACL";
        return false;
    }
    return true;
}

TEST_P(FileIdentity, SaveAndReportKeepIt) {
    const identity_case& c = GetParam();
    if (!have_tools())
        GTEST_SKIP() << "needs setfacl, getfacl, setfattr and getfattr (packages acl, attr)";
    bool other_user = *c.runner || *c.owner || c.folder_closed;
    if (other_user && geteuid() != 0)
        GTEST_SKIP() << "needs root: the case gives files to other users";
    run_options as;
    if (*c.runner) {
        passwd* user = getpwnam(c.runner);
        long member_of = *c.groups ? gid_of(c.groups) : 0;
        if (!user || member_of < 0)
            GTEST_SKIP() << "no user " << c.runner << " or group " << c.groups;
        as.uid = user->pw_uid;
        as.gid = user->pw_gid;
        if (*c.groups) as.groups.push_back(static_cast<unsigned>(member_of));
    }
    scratch_dir dir;
    std::string why;
    if (!prepare(c, dir, why)) GTEST_SKIP() << why;
    if (geteuid() == 0) {
        uid_t folder_owner = c.folder_closed || as.uid < 0 ? 0 : static_cast<uid_t>(as.uid);
        ASSERT_EQ(chown(dir.path.c_str(), folder_owner, 0), 0);
        ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    }
    std::vector<std::string> names_before = dir.names();
    identity before[2] = {identity_of(dir.file(file_names[0])),
                          identity_of(dir.file(file_names[1]))};

    // Loaded and cleared first, so that the save writes over records the
    // run has seen and needs no backup of them beside the file.
    run_result r = run_program(dir, "11\n9\n" + typed_add(zhang) + "6\n10\n0\n", as);
    ASSERT_NE(r.status, 125) << "cannot run as " << c.runner;

    std::printf("[%s]\n", c.name);
    show("before", before[0]);
    show("after ", identity_of(dir.file(file_names[0])));
    EXPECT_NE(r.out.find(gbk("信息保存成功！\n")), std::string::npos);
    EXPECT_NE(r.out.find(gbk("报表生成成功！\n")), std::string::npos);
    // One record, typed over the first slot the load filled: its name is
    // zhang's, and the bytes past a text's end are the loaded record's.
    const std::string saved = dir.read("engineer.txt");
    EXPECT_EQ(saved.size(), image(zhang).size());
    EXPECT_EQ(saved.compare(32, 6, std::string("zhang\0", 6)), 0) << "not the record typed";
    EXPECT_EQ(dir.read("report.txt").compare(0, 4, gbk("测试")), 0) << "the report was not written";
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(file_names[k]);
        std::string path = dir.file(file_names[k]);
        identity after = identity_of(path);
        EXPECT_TRUE(after == before[k])
            << "before:\n"
            << before[k].listing << before[k].acl << before[k].attributes << "after:\n"
            << after.listing << after.acl << after.attributes;
        EXPECT_EQ(after.inode == before[k].inode, c.in_place)
            << (c.in_place ? "not written in place" : "not replaced");
        if (c.linked) {
            EXPECT_EQ(dir.read(std::string(file_names[k]) + ".link"), dir.read(file_names[k]))
                << "the other name holds other records";
        }
    }
    EXPECT_EQ(dir.names(), names_before) << "a file was left or lost";
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileIdentity,
    ::testing::Values(
        identity_case{"RootOverAnotherUsersFile", "nobody:nogroup", 0640, "", "", "", false, false,
                      "", "", false},
        identity_case{"GroupMemberOverSharedFile", "nobody:users", 0660, "", "", "", false, false,
                      "nobody", "users", false},
        identity_case{"NonMemberCannotSetTheGroup", "nobody:users", 0660, "", "", "", false, false,
                      "nobody", "", true},
        identity_case{"NamedUserAndMaskedGroupAcl", "", 0660,
                      "u::rw-,g::---,u:daemon:rw-,m::rw-,o::---", "", "", false, false, "", "",
                      false},
        // The folder would give a new file an ACL the old file never had.
        identity_case{"NoAclFromTheFolder", "", 0640, "", "", "u::rwx,g::r-x,o::---,u:daemon:rw-",
                      false, false, "", "", false},
        identity_case{"UserAttribute", "nobody:nogroup", 0644, "", "user.origin=kept", "", false,
                      false, "nobody", "", false},
        identity_case{"HardLinkedFile", "", 0644, "", "", "", true, false, "", "", true},
        identity_case{"WritableFileInClosedFolder", "nobody:nogroup", 0644, "", "", "", false, true,
                      "nobody", "", true}),
    [](const ::testing::TestParamInfo<identity_case>& i) { return std::string(i.param.name); });

// An in-place write that fails puts the old bytes back; a file too large
// to keep in memory is not written over at all.
struct in_place_failure {
    const char* name;
    size_t old_size;
    long size_limit;  // RLIMIT_FSIZE, or -1
    std::string save_says, report_says;
    const char* reason;  // told for both files
};

void PrintTo(const in_place_failure& c, std::ostream* os) { *os << c.name; }

class FileInPlaceFailure : public ::testing::TestWithParam<in_place_failure> {};

TEST_P(FileInPlaceFailure, OldBytesStay) {
    const in_place_failure& c = GetParam();
    if (c.size_limit >= 0 && under_launcher())
        GTEST_SKIP() << "resource limits do not pass through the emulator";
    scratch_dir dir;
    std::string old = noise(c.old_size, 9);
    for (const char* f : file_names) {
        dir.write(f, old);
        ASSERT_EQ(link(dir.file(f).c_str(), (dir.file(f) + ".link").c_str()), 0);
    }
    identity before = identity_of(dir.file("engineer.txt"));
    ino_t report_inode = identity_of(dir.file("report.txt")).inode;
    run_options limited;
    limited.file_size_limit = c.size_limit;
    run_result r = run_program(dir, typed_add(zhang) + typed_add(li) + "6\n10\n0\n", limited);
    std::printf("[%s]\n", c.name);
    show("before", before);
    show("after ", identity_of(dir.file("engineer.txt")));
    EXPECT_NE(r.out.find(echo_gbk(6) + c.save_says + menu_gbk()), std::string::npos);
    EXPECT_NE(r.out.find(echo_gbk(10) + c.report_says + menu_gbk()), std::string::npos);
    for (const char* f : file_names) {
        SCOPED_TRACE(f);
        EXPECT_NE(r.err.find(failure_told(f, c.reason)), std::string::npos) << utf8(r.err);
        EXPECT_EQ(dir.read(f), old);
        EXPECT_EQ(dir.read(std::string(f) + ".link"), old);
        EXPECT_EQ(identity_of(dir.file(f)).inode, f[0] == 'e' ? before.inode : report_inode);
    }
    // The data file, which the run never read, was kept first where a save
    // began (a file too large for any backup is not written over); the
    // backup stays after the failure.
    std::vector<std::string> names{"engineer.txt", "engineer.txt.link", "report.txt",
                                   "report.txt.link"};
    if (c.old_size <= 64 * 1024) {
        names.insert(names.begin() + 2, "engineer.txt~");
        EXPECT_EQ(dir.read("engineer.txt~"), old);
    }
    EXPECT_EQ(dir.names(), names);
    EXPECT_EQ(r.status, 1) << "the records count as saved";
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileInPlaceFailure,
    ::testing::Values(in_place_failure{"WriteCutShort", 80, 200, gbk("不能写文件!\n"),
                                       gbk("不能写文件!\n"), "文件超出了允许的大小"},
                      in_place_failure{"FileTooLargeToKeep", 64 * 1024 + 1, -1,
                                       gbk("不能打开文件，请按任意键结束！\n"),
                                       gbk("文件打不开！\n"), "文件超出了允许的大小"}),
    [](const ::testing::TestParamInfo<in_place_failure>& i) { return std::string(i.param.name); });

// The largest file kept in memory, one byte short of the one refused, is
// still written in place.
TEST(FileInPlaceLimit, LargestKeptFileIsWritten) {
    scratch_dir dir;
    dir.write("engineer.txt", noise(64 * 1024, 3));
    ASSERT_EQ(link(dir.file("engineer.txt").c_str(), dir.file("engineer.txt.link").c_str()), 0);
    run_result r = run_program(dir, typed_add(zhang) + "6\n0\n");
    EXPECT_NE(r.out.find(echo_gbk(6) + gbk("信息保存成功！\n")), std::string::npos);
    EXPECT_EQ(dir.read("engineer.txt"), image(zhang));
    EXPECT_EQ(dir.read("engineer.txt.link"), image(zhang));
}

// A load follows as many links as the kernel does, 40; a save and a report
// follow just as many, and refuse one more as a load does.
TEST(FileLinkChain, FortyLinksAreFollowedAndNoMore) {
    for (int links : {40, 41}) {
        SCOPED_TRACE(std::to_string(links) + " links");
        scratch_dir dir;
        dir.write("real.dat", image(zhang));
        std::string next = "real.dat";
        for (int k = links - 1; k >= 1; --k) {
            std::string hop = "hop" + std::to_string(k);
            ASSERT_EQ(symlink(next.c_str(), dir.file(hop).c_str()), 0);
            next = hop;
        }
        ASSERT_EQ(symlink(next.c_str(), dir.file("engineer.txt").c_str()), 0);
        run_result r = run_program(dir, "11\n" + typed_add(li) + "6\n0\n");
        if (links == 40) {
            EXPECT_NE(r.out.find(echo_gbk(6) + gbk("信息保存成功！\n")), std::string::npos);
            EXPECT_EQ(dir.read("real.dat"), image(zhang) + image(li))
                << "the chain was not loaded and saved";
        } else {
            EXPECT_NE(r.out.find(echo_gbk(11) + gbk("文件打不开！\n")), std::string::npos);
            EXPECT_NE(r.out.find(echo_gbk(6) + gbk("不能打开文件，请按任意键结束！\n")),
                      std::string::npos);
            EXPECT_EQ(dir.read("real.dat"), image(zhang));
        }
        struct stat st;
        EXPECT_TRUE(lstat(dir.file("engineer.txt").c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            << "the link was replaced";
        EXPECT_EQ(dir.names().size(), static_cast<size_t>(links) + 1)
            << "a file was left beside the links";
    }
}

}  // namespace
