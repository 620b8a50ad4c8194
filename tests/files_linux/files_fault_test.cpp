// Every file call of a session that saves, writes the report and loads,
// spoiled in turn: failed with an I/O error, a full disk or a permission
// error, made short or interrupted, or the program killed just before or
// just after it.  Three ways of saving: a new file without a name until it
// is whole, a new file named from the start (a file system without unnamed
// files), and the file written in place (it has a second hard link).
// Whatever happens, each file holds its old bytes or its complete new bytes
// (in place, a kill may also leave the new bytes over the old), a success is
// told only for a file in place, no temporary file is left, the file keeps
// its mode and attributes, and the flag is as it must be.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "dialogue.h"
#include "ending.h"
#include "records.h"
#include "shim.h"
#include "text_search.h"

namespace {

const char* const kinds[] = {"eio",   "enospc",      "eacces",    "short",
                             "eintr", "kill_before", "kill_after"};

const std::string old_data = crafted_records(3);  // three records; the new file has two
const std::string old_report = "an old report\n";

std::string typed_engineer(int id, const std::string& name) {
    return "1\n" + std::to_string(id) + "\n" + name +
           "\nhubei\nroad-1\n13800000000\n1980 1 2\n300\n22\n5\n";
}

// Add two, save, report, load, list, end.
const std::string session_input =
    typed_engineer(7, "zhang") + typed_engineer(12, "li") + "6\n10\n11\n8\n0\n";

struct environment {
    std::map<std::string, std::string> vars;
    environment(std::map<std::string, std::string> v) : vars(std::move(v)) {
        for (auto& kv : vars) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    }
    ~environment() {
        for (auto& kv : vars) unsetenv(kv.first.c_str());
    }
};

// The program's environment for a run under the shim.
std::map<std::string, std::string> preloaded(std::map<std::string, std::string> vars) {
    vars["LD_PRELOAD"] = FAULT_SHIM;
    vars["ASAN_OPTIONS"] = shim_asan_options();
    return vars;
}

// How the session saves.
enum class way { unnamed, named, in_place };

// An attribute on both old files, which every way must keep.
const char kept_name[] = "user.engineers-test";
const std::string kept_value = "kept";

std::string attribute_of(const std::string& path) {
    char buf[64];
    ssize_t n = getxattr(path.c_str(), kept_name, buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// Whether the scratch folders' file system takes user attributes.
bool attributes_work() {
    scratch_dir probe;
    probe.write("f", "");
    return setxattr(probe.file("f").c_str(), kept_name, "x", 1, 0) == 0;
}

struct file_state {
    std::string bytes;
    mode_t mode = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    std::string attribute;
};

file_state state_of(const std::string& path) {
    file_state f;
    std::ifstream in(path, std::ios::binary);
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        f.mode = st.st_mode & 07777;
        f.inode = st.st_ino;
        f.links = st.st_nlink;
    }
    f.attribute = attribute_of(path);
    return f;
}

struct outcome {
    run_result r;
    file_state data, report;
    ino_t data_before = 0, report_before = 0;
    std::string data_link, report_link;            // the second names, in place
    std::map<std::string, std::string> leftovers;  // any other file, with its bytes
};

struct run_setup {
    way how = way::unnamed;
    bool attribute = false;
};

bool is_link_name(const std::string& n) { return n == "engineer.link" || n == "report.link"; }

outcome run(const run_setup& setup, std::map<std::string, std::string> vars) {
    scratch_dir dir;
    dir.write("engineer.txt", old_data);
    dir.write("report.txt", old_report);
    outcome o;
    for (const char* name : {"engineer.txt", "report.txt"}) {
        std::string path = dir.file(name);
        chmod(path.c_str(), 0640);
        if (setup.attribute)
            setxattr(path.c_str(), kept_name, kept_value.data(), kept_value.size(), 0);
        std::string second = dir.file(name[0] == 'e' ? "engineer.link" : "report.link");
        if (setup.how == way::in_place) link(path.c_str(), second.c_str());
    }
    o.data_before = state_of(dir.file("engineer.txt")).inode;
    o.report_before = state_of(dir.file("report.txt")).inode;
    if (setup.how == way::named) vars["FAULT_NO_TMPFILE"] = "1";
    {
        environment env(preloaded(vars));
        o.r = run_program(dir, session_input);
    }
    o.data = state_of(dir.file("engineer.txt"));
    o.report = state_of(dir.file("report.txt"));
    if (setup.how == way::in_place) {
        o.data_link = dir.read("engineer.link");
        o.report_link = dir.read("report.link");
    }
    for (const std::string& n : dir.names()) {
        if (n != "engineer.txt" && n != "report.txt" && !is_link_name(n))
            o.leftovers[n] = dir.read(n);
    }
    return o;
}

// The calls of a run without a fault, one name each, in order.
std::vector<std::string> count_calls(const run_setup& setup,
                                     std::map<std::string, std::string> vars = {}) {
    scratch_dir logs;
    vars["FAULT_LOG"] = logs.file("calls");
    run(setup, vars);
    return logged_calls(logs.file("calls"));
}

// The calls of each operation, by their place in the counted list.  An
// operation's commit is the call after which its new bytes are in the
// file's place: its rename, or in place its last call.  Before its own
// calls, the save reads the old data file, which this run never read, and
// keeps it in a backup.
struct phases {
    size_t save_start = 0, report_start = 0, load_start = 0;
    size_t save_commit = 0, report_commit = 0;
};

// The save's look at the old file, the save, the report and the load each
// begin by looking at the file's name.
phases find_phases(const std::vector<std::string>& calls) {
    phases p;
    int lstats = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        size_t n = i + 1;  // calls count from 1
        if (calls[i] != "lstat") continue;
        ++lstats;
        if (lstats == 2) p.save_start = n;
        if (lstats == 3) p.report_start = n;
        if (lstats == 4) p.load_start = n;
    }
    p.save_commit = p.report_start - 1;
    p.report_commit = p.load_start - 1;
    for (size_t n = 1; n < p.load_start; ++n) {
        if (calls[n - 1] != "rename") continue;
        (n < p.report_start ? p.save_commit : p.report_commit) = n;
    }
    return p;
}

struct table {
    run_setup setup;
    std::vector<std::string> calls;
    phases at;
    outcome clean;  // the run without a fault
};

bool is_temporary(const std::string& name) {
    for (const char* base : {"engineer.txt.", "report.txt."}) {
        std::string b = base;
        if (name.size() == b.size() + 6 && name.compare(0, b.size(), b) == 0) return true;
    }
    return false;
}

// The new bytes written over the old ones, not yet cut to their length.
std::string uncut(const std::string& now, const std::string& old) {
    return old.size() > now.size() ? now + old.substr(now.size()) : now;
}

// What the fault does to the operation it hits.
struct expected {
    bool harmless;  // the operation succeeds as if nothing happened
    bool in_place;  // it succeeds by writing the file in place
    bool refused;   // it tells the text of a failed open
};

// In place, the calls that write the file itself, after it is held; the
// copy of its old bytes beside it is made before them and removed after.
bool writes_the_file(const table& t, const std::string& name, size_t call) {
    bool synced_after_cut = name == "fsync" && call >= 2 && t.calls[call - 2] == "ftruncate";
    return name == "pread" || name == "pwrite" || name == "ftruncate" || synced_after_cut;
}

// In place, between reading the old bytes and writing the new ones: the
// copy of the old bytes is looked for among the backups, or made.
bool keeps_the_old_bytes(const table& t, size_t call) {
    for (size_t n = call - 1; n >= 1; --n) {
        const std::string& c = t.calls[n - 1];
        if (c == "pread") return true;
        if (c == "pwrite" || c == "lstat") return false;
    }
    return false;
}

expected expect_of(const table& t, const std::string& name, size_t call, const std::string& kind) {
    bool making = name == "open_tmpfile" || name == "mkstemp";
    // The new file is shut (write-only for its maker) before it changes
    // hands, and gets the old file's mode once it has the rest: both are
    // part of the identity it carries.
    bool identity = name == "fchmod" || name == "fchown" || name == "llistxattr" ||
                    name == "lgetxattr" || name == "fsetxattr" || name == "fremovexattr" ||
                    name == "ioctl_getflags";
    bool writing = call < t.at.load_start;
    bool in_place = t.setup.how == way::in_place;
    // Before its identity is read, the old file is opened (for reading too,
    // where it may be read, as writing in place needs) and locked.
    bool holding = writing && (name == "open" || name == "flock");
    bool released = name == "close" && call >= 2 && t.calls[call - 2] == "rename";
    bool holding_or_resolving =
        holding || name == "lstat" || name == "access" || name == "fstat" || name == "stat";
    expected e{};
    // A folder that may not be read is not synced; the close after a load
    // or after a file synced in place changes nothing, nor does letting go
    // of the old file once replaced.  In place, the copy of the old bytes
    // is only made where it can be.
    e.harmless =
        kind == "short" || kind == "eintr" || (name == "open_folder" && kind == "eacces") ||
        (name == "close" && (!writing || in_place)) || released ||
        (name == "open" && writing && !in_place && kind == "eacces") ||
        (in_place && writing && !holding_or_resolving && !writes_the_file(t, name, call)) ||
        (in_place && writing && !writes_the_file(t, name, call) && keeps_the_old_bytes(t, call));
    // No new file may be made there, or it cannot carry the old one's
    // owner, attributes or flags: the old file is written in place.
    e.in_place = writing && (identity || (making && kind == "eacces"));
    e.refused =
        ((making && kind != "eacces") || (name == "access" && kind == "eacces") || holding) &&
        !e.harmless;
    return e;
}

// The reason a failure of that kind is told with.
std::string reason_of(const std::string& kind) {
    if (kind == "eio") return "输入/输出错误";
    if (kind == "enospc") return "磁盘已满或超出了配额";
    if (kind == "eacces") return "没有权限";
    return "<no failure of " + kind + ">";
}

const std::string backup_told =
    gbk("保存前已把 engineer.txt 原有的 3 个记录备份为 engineer.txt~（这些记录本次没有读入）\n");

// A fault while the save reads the old data file and keeps it: the save
// goes on with a whole backup, or is refused and changes nothing; the
// report and the load are not touched.  No final name holds part of the
// backup.
void check_keeping(const outcome& o, const std::string& kind, bool saved, bool reported,
                   const std::string& load) {
    bool killed = kind.compare(0, 5, "kill_") == 0;
    std::string kept_as;
    for (const auto& left : o.leftovers) {
        if (left.first == "engineer.txt~") {
            EXPECT_EQ(left.second, old_data) << "part of a backup under its name";
            kept_as = left.first;
        } else {
            ASSERT_EQ(left.first.compare(0, 14, "engineer.txt~-"), 0) << "left: " << left.first;
            if (!killed) {
                EXPECT_EQ(left.second, old_data) << "a part of a backup kept: " << left.first;
                if (kept_as.empty()) kept_as = left.first;
            }
        }
    }
    if (killed) {
        EXPECT_EQ(o.r.status, -1) << "the program was not killed";
        EXPECT_EQ(o.data.bytes, old_data);
        EXPECT_EQ(o.report.bytes, old_report);
        return;
    }
    EXPECT_TRUE(reported && load.empty()) << "the fault spoiled another operation";
    if (saved) {
        ASSERT_FALSE(kept_as.empty()) << "saved over records never read without a backup";
        EXPECT_EQ(o.r.err, gbk("保存前已把 engineer.txt 原有的 3 个记录备份为 ") + kept_as +
                               gbk("（这些记录本次没有读入）\n"));
        EXPECT_EQ(o.r.status, 0);
    } else {
        EXPECT_EQ(shown_by(o.r.out, 6), gbk("不能打开文件，请按任意键结束！\n"));
        EXPECT_EQ(o.data.bytes, old_data);
        EXPECT_EQ(o.r.err, failure_told("engineer.txt", reason_of(kind)) +
                               gbk("输入已结束，工程师信息未保存！\n"));
    }
}

// The rest of a spoiled run whose fault came after the old file was kept.
void check_saving(const table& t, size_t call, const std::string& kind, const outcome& o,
                  const std::string& save, const std::string& report, const std::string& load,
                  bool saved, bool reported, bool backed_up) {
    const std::string& new_data = t.clean.data.bytes;
    const std::string& new_report = t.clean.report.bytes;
    bool killed = kind.compare(0, 5, "kill_") == 0;
    bool in_place = t.setup.how == way::in_place;
    if (!killed) {
        EXPECT_EQ(backed_up, save != gbk("不能打开文件，请按任意键结束！\n"))
            << "a backup where the save changed nothing, or none where it began";
    }

    // What no fault may change: the mode, the attribute and the links.
    for (const file_state* f : {&o.data, &o.report}) {
        EXPECT_EQ(f->mode, 0640u);
        if (t.setup.attribute) {
            EXPECT_EQ(f->attribute, kept_value) << "the attribute was lost";
        }
        EXPECT_EQ(f->links, in_place ? 2u : 1u);
    }
    if (in_place) {
        EXPECT_EQ(o.data.inode, o.data_before);
        EXPECT_EQ(o.report.inode, o.report_before);
        EXPECT_EQ(o.data_link, o.data.bytes) << "the other name holds other bytes";
        EXPECT_EQ(o.report_link, o.report.bytes) << "the other name holds other bytes";
    }

    if (killed) {
        EXPECT_EQ(o.r.status, -1) << "the program was not killed";
        if (in_place) {
            // Killed while it is written over, the file is torn; the copy
            // "NAME~" beside it then holds the old bytes whole.
            for (const auto& left : o.leftovers) {
                EXPECT_TRUE(left.first == "engineer.txt~" || left.first == "report.txt~")
                    << left.first;
            }
            auto copy = [&](const char* name) {
                auto left = o.leftovers.find(name);
                return left == o.leftovers.end() ? std::string("none") : left->second;
            };
            EXPECT_TRUE(
                o.data.bytes == old_data || o.data.bytes == new_data ||
                (o.data.bytes == uncut(new_data, old_data) && copy("engineer.txt~") == old_data))
                << "data file torn without a whole copy of the old bytes";
            EXPECT_TRUE(o.report.bytes == old_report || o.report.bytes == new_report ||
                        (o.report.bytes == uncut(new_report, old_report) &&
                         copy("report.txt~") == old_report))
                << "report torn without a whole copy of the old bytes";
            return;
        }
        EXPECT_TRUE(o.data.bytes == old_data || o.data.bytes == new_data) << "data file mixed";
        EXPECT_TRUE(o.report.bytes == old_report || o.report.bytes == new_report) << "report mixed";
        EXPECT_LE(o.leftovers.size(), 1u);
        for (const auto& left : o.leftovers) {
            EXPECT_TRUE(is_temporary(left.first)) << left.first;
            // Unnamed, the new file gets a name only once it is whole.
            bool whole = left.second == (left.first[0] == 'e' ? new_data : new_report);
            if (t.setup.how == way::unnamed) {
                EXPECT_TRUE(whole) << left.first << " is not a whole new file";
            }
        }
        return;
    }
    EXPECT_TRUE(o.data.bytes == old_data || o.data.bytes == new_data)
        << "data file mixed: " << o.data.bytes.size();
    EXPECT_TRUE(o.report.bytes == old_report || o.report.bytes == new_report) << "report mixed";
    if (saved) {
        EXPECT_EQ(o.data.bytes, new_data) << "success told, old file in place";
    }
    if (reported) {
        EXPECT_EQ(o.report.bytes, new_report) << "success told, old report in place";
    }
    // In place, a copy of the old bytes that could not be removed stays.
    bool copy_kept = in_place && t.calls[call - 1] == "unlink";
    for (const auto& left : o.leftovers) {
        EXPECT_TRUE(copy_kept) << "left behind: " << left.first;
        EXPECT_EQ(left.second, left.first == "engineer.txt~" ? old_data : old_report) << left.first;
    }

    // Each operation told exactly one outcome.
    const std::string cannot_write = gbk("不能写文件!\n");
    EXPECT_TRUE(saved || save == cannot_write || save == gbk("不能打开文件，请按任意键结束！\n"))
        << save;
    EXPECT_TRUE(reported || report == cannot_write || report == gbk("文件打不开！\n")) << report;
    bool loaded = load.empty();
    EXPECT_TRUE(loaded || load == gbk("文件打不开！\n")) << load;

    // An error on a call of an operation fails it, with the text of a
    // failed open when nothing could be made or opened to write.
    expected e = expect_of(t, t.calls[call - 1], call, kind);
    if (e.harmless || e.in_place) {
        EXPECT_TRUE(saved && reported && loaded) << "the fault must not fail the operation";
    }
    if (e.in_place) {
        bool saving = call < t.at.report_start;
        EXPECT_EQ(saving ? o.data.inode : o.report.inode, saving ? o.data_before : o.report_before)
            << "not written in place";
    }
    if (!e.harmless && !e.in_place) {
        if (call < t.at.report_start) {
            EXPECT_EQ(save, e.refused ? gbk("不能打开文件，请按任意键结束！\n") : cannot_write);
        } else if (call < t.at.load_start) {
            EXPECT_EQ(report, e.refused ? gbk("文件打不开！\n") : cannot_write);
        } else {
            EXPECT_FALSE(loaded) << "a load with a failed call";
        }
    }
    // A failure after the commit (the folder's sync) may leave the new
    // file; any earlier one leaves the old.
    if (!saved && o.data.bytes == new_data) {
        EXPECT_GT(call, t.at.save_commit) << "new file, failure told";
    }
    if (!saved) {
        EXPECT_LT(call, t.at.report_start) << "the save failed on a call not its own";
    }
    if (!reported) {
        EXPECT_GE(call, t.at.report_start) << "the report failed on a call not its own";
        EXPECT_LT(call, t.at.load_start) << "the report failed on a call not its own";
    }
    if (!reported && o.report.bytes == new_report) {
        EXPECT_GT(call, t.at.report_commit);
    }
    if (!loaded) {
        EXPECT_GE(call, t.at.load_start) << "the load failed on a call not its own";
    }

    // A load that failed changed nothing: the two typed records stay.
    size_t records = count_of(
        o.r.out, "----------------------------------------------------------\n" + gbk("第"));
    EXPECT_EQ(records, loaded ? o.data.bytes.size() / 160 : 2u);

    // Each failed operation tells on standard error why: the error the
    // spoiled call gave.
    std::string told = backed_up ? backup_told : "";
    const std::string reason = reason_of(kind);
    if (!saved) told += failure_told("engineer.txt", reason);
    if (!reported) told += failure_told("report.txt", reason);
    if (!loaded) told += failure_told("engineer.txt", reason);

    // The flag: only a save that succeeded lets the program end.
    if (saved) {
        EXPECT_EQ(o.r.status, 0);
        EXPECT_EQ(o.r.err, told);
    } else {
        EXPECT_EQ(o.r.status, 1);
        EXPECT_EQ(o.r.err, told + gbk("输入已结束，工程师信息未保存！\n"));
    }
}

// Checks one spoiled run; the trace names it.
void check(const table& t, size_t call, const std::string& kind, const outcome& o) {
    std::string save = shown_by(o.r.out, 6), report = shown_by(o.r.out, 10),
                load = shown_by(o.r.out, 11);
    bool saved = save == gbk("信息保存成功！\n");
    bool reported = report == gbk("报表生成成功！\n");
    if (call < t.at.save_start) return check_keeping(o, kind, saved, reported, load);
    // The backup made before the save stays, whole, unless the save could
    // not even open the file.
    outcome seen = o;
    auto backup = seen.leftovers.find("engineer.txt~");
    bool backed_up = backup != seen.leftovers.end();
    bool killed = kind.compare(0, 5, "kill_") == 0;
    if (backed_up) {
        EXPECT_EQ(backup->second, old_data) << "the backup is not whole";
        // Killed in place, it is the copy of the old bytes that the torn
        // file needs.
        if (!killed || t.setup.how != way::in_place) seen.leftovers.erase(backup);
    }
    check_saving(t, call, kind, seen, save, report, load, saved, reported, backed_up);
}

bool has(const std::vector<std::string>& calls, const char* name) {
    return std::find(calls.begin(), calls.end(), name) != calls.end();
}

// The calls each way must make, so that each is failed once.
std::vector<const char*> expected_calls(const run_setup& setup) {
    if (setup.how == way::in_place)
        return {"open",   "flock",     "fstat", "pread",  "open_tmpfile", "linkat",
                "pwrite", "ftruncate", "fsync", "unlink", "close"};
    std::vector<const char*> calls{"open",           "flock",  "stat",  "fchown", "llistxattr",
                                   "ioctl_getflags", "fchmod", "write", "fsync",  "rename"};
    calls.push_back(setup.attribute ? "fsetxattr" : "fremovexattr");
    if (setup.attribute) calls.push_back("lgetxattr");
    return calls;
}

void run_table(way how) {
    auto start = std::chrono::steady_clock::now();
    table t;
    t.setup.how = how;
    t.setup.attribute = attributes_work();
    if (!t.setup.attribute) {
        std::printf(
            "no user attributes on this file system: fsetxattr and lgetxattr are not tried\n");
    }
    t.calls = count_calls(t.setup);
    t.at = find_phases(t.calls);
    t.clean = run(t.setup, {});
    ASSERT_EQ(shown_by(t.clean.r.out, 6), gbk("信息保存成功！\n"));
    ASSERT_EQ(shown_by(t.clean.r.out, 10), gbk("报表生成成功！\n"));
    ASSERT_EQ(t.clean.data.bytes.size(), 320u);
    ASSERT_NE(t.clean.report.bytes, old_report);
    ASSERT_TRUE(t.at.report_start > t.at.save_commit && t.at.report_commit >= t.at.report_start &&
                t.at.load_start > t.at.report_commit);
    for (const char* name : expected_calls(t.setup)) {
        EXPECT_TRUE(has(t.calls, name)) << name << " is never called";
    }
    int tried = 0;
    for (size_t call = 1; call <= t.calls.size(); ++call) {
        const std::string& name = t.calls[call - 1];
        bool io = name == "read" || name == "write" || name == "pread" || name == "pwrite";
        for (const char* kind : kinds) {
            std::string k = kind;
            if ((k == "short" || k == "eintr") && !io) continue;
            SCOPED_TRACE("call " + std::to_string(call) + " (" + name + "), " + k);
            check(t, call, k,
                  run(t.setup, {{"FAULT_AT", std::to_string(call)}, {"FAULT_KIND", k}}));
            ++tried;
        }
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const char* title = how == way::unnamed ? "unnamed temporary"
                        : how == way::named ? "named temporary"
                                            : "in place";
    std::printf("%s: %zu calls, %d runs, %.1f s\n", title, t.calls.size(), tried, secs);
    std::string list;
    for (const std::string& c : t.calls) list += c + " ";
    std::printf("calls: %s\n", list.c_str());
}

}  // namespace

TEST(FileFaults, EveryCallOfSaveReportAndLoad) { run_table(way::unnamed); }

// The same where the file system has no unnamed files.
TEST(FileFaults, EveryCallWithoutUnnamedFiles) { run_table(way::named); }

// The same with both files hard-linked: written in place.
TEST(FileFaults, EveryCallWrittenInPlace) { run_table(way::in_place); }

size_t place_of(const std::vector<std::string>& calls, const char* name) {
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), name) - calls.begin()) + 1;
}

// Root saves a file whose owner may not read it, only its group: the new
// file, caught just after it changed hands or got an attribute, already
// has the old owner and group and lets that owner read no more.
TEST(FileFaults, NewFileGrantsNothingWhileItChangesHands) {
    if (geteuid() != 0) GTEST_SKIP() << "giving the file to another user needs root";
    const uid_t nobody = 65534;
    bool attribute = attributes_work();
    auto prepare = [&](const scratch_dir& dir) {
        std::string path = dir.file("engineer.txt");
        dir.write("engineer.txt", old_data);
        EXPECT_EQ(chown(path.c_str(), nobody, nobody), 0);
        EXPECT_EQ(chmod(path.c_str(), 0060), 0);
        if (attribute) setxattr(path.c_str(), kept_name, kept_value.data(), kept_value.size(), 0);
    };
    // The calls of this very save: a file of another user is looked at
    // more closely than one's own.
    std::vector<std::string> calls;
    {
        scratch_dir dir, logs;
        prepare(dir);
        environment env(preloaded({{"FAULT_NO_TMPFILE", "1"}, {"FAULT_LOG", logs.file("calls")}}));
        run_program(dir, session_input);
        calls = logged_calls(logs.file("calls"));
    }
    for (const char* caught_after : {"fchown", "fsetxattr"}) {
        if (!attribute && std::string(caught_after) == "fsetxattr") continue;
        SCOPED_TRACE(std::string("killed after ") + caught_after);
        scratch_dir dir;
        prepare(dir);
        {
            environment env(preloaded({{"FAULT_NO_TMPFILE", "1"},
                                       {"FAULT_AT", std::to_string(place_of(calls, caught_after))},
                                       {"FAULT_KIND", "kill_after"}}));
            run_program(dir, session_input);
        }
        int caught = 0;
        for (const std::string& n : dir.names()) {
            struct stat st;
            if (!is_temporary(n) || stat(dir.file(n).c_str(), &st) != 0) continue;
            ++caught;
            EXPECT_EQ(st.st_uid, nobody);
            EXPECT_EQ(st.st_gid, nobody);
            // Its owner may write it, as the attributes need; no one may
            // read it whom the old file did not let read.
            EXPECT_EQ(st.st_mode & 07777 & ~(0060u | S_IWUSR), 0u)
                << "the new file grants what the old one did not";
        }
        EXPECT_EQ(caught, 1) << "no new file was caught changing hands";
    }
}

// SIGTERM in the middle of a save whose new file has a name from the start:
// no named file is left, the data file is whole, and the signal still ends
// the program.
TEST(FileFaults, TerminatedSaveLeavesNoNamedFile) {
    const std::string typed = typed_engineer(7, "zhang") + "6\n";
    scratch_dir fresh;
    run_program(fresh, typed + "0\n");
    const std::string new_data = fresh.read("engineer.txt");
    ASSERT_EQ(new_data.size(), 160u);

    run_setup named{way::named, false};
    std::vector<std::string> calls = count_calls(named);
    size_t write_at = place_of(calls, "write");
    ASSERT_LE(write_at, calls.size()) << "the save writes nothing";

    scratch_dir dir;
    dir.write("engineer.txt", old_data);
    run_result r;
    {
        environment env(preloaded({{"FAULT_NO_TMPFILE", "1"},
                                   {"FAULT_AT", std::to_string(write_at)},
                                   {"FAULT_KIND", "sigterm"}}));
        session s(dir);
        s.send(typed);
        r = s.wait_end();
    }
    EXPECT_EQ(r.signal, SIGTERM);
    for (const std::string& n : dir.names()) EXPECT_FALSE(is_temporary(n)) << "left behind: " << n;
    std::string data = dir.read("engineer.txt");
    EXPECT_TRUE(data == old_data || data == new_data)
        << "data file mixed: " << data.size() << " bytes";
}
