// Every file call of a session that saves, writes the report and loads,
// spoiled in turn: failed with an I/O error, a full disk or a permission
// error, made short or interrupted, or the program killed just before or
// just after it.  Whatever happens, each file holds its old bytes or its
// complete new bytes, a success is told only for a file in place, no
// temporary file is left, and the flag and the modes are as they must be.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "dialogue.h"

#ifndef FAULT_SHIM
#error "FAULT_SHIM names the preloaded library"
#endif

namespace {

const char* const kinds[] = {"eio", "enospc", "eacces", "short", "eintr", "kill_before", "kill_after"};

std::string crafted_records(unsigned n) {
    std::string all;
    for (unsigned k = 0; k < n; ++k) all += noise(160, 100 + k);
    return all;
}

const std::string old_data = crafted_records(3);  // three records; the new file has two
const std::string old_report = "an old report\n";

std::string typed_engineer(int id, const std::string& name) {
    return "1\n" + std::to_string(id) + "\n" + name + "\nhubei\nroad-1\n13800000000\n1980 1 2\n300\n22\n5\n";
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

std::string asan_options() {
    const char* old = std::getenv("ASAN_OPTIONS");
    // The preloaded library comes before the sanitizer's runtime.
    return std::string(old ? old : "") + (old && *old ? ":" : "") + "verify_asan_link_order=0";
}

struct outcome {
    run_result r;
    std::string data, report;
    std::vector<std::string> names;
    std::map<std::string, std::string> leftovers;  // any other file, with its bytes
    mode_t data_mode = 0, report_mode = 0;
};

mode_t mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

outcome run(std::map<std::string, std::string> vars) {
    scratch_dir dir;
    dir.write("engineer.txt", old_data);
    dir.write("report.txt", old_report);
    chmod(dir.file("engineer.txt").c_str(), 0640);
    chmod(dir.file("report.txt").c_str(), 0640);
    vars["LD_PRELOAD"] = FAULT_SHIM;
    vars["ASAN_OPTIONS"] = asan_options();
    outcome o;
    {
        environment env(vars);
        o.r = run_program(dir, session_input);
    }
    o.data = dir.read("engineer.txt");
    o.report = dir.read("report.txt");
    o.names = dir.names();
    for (const std::string& n : o.names) {
        if (n != "engineer.txt" && n != "report.txt") o.leftovers[n] = dir.read(n);
    }
    o.data_mode = mode_of(dir.file("engineer.txt"));
    o.report_mode = mode_of(dir.file("report.txt"));
    return o;
}

// The calls of a run without a fault, one name each, in order.
std::vector<std::string> count_calls(std::map<std::string, std::string> vars) {
    scratch_dir logs;
    vars["FAULT_LOG"] = logs.file("calls");
    run(vars);
    std::ifstream f(logs.file("calls"));
    std::vector<std::string> calls;
    long n;
    std::string name;
    while (f >> n >> name) calls.push_back(name);
    return calls;
}

size_t count_of(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// What one menu choice printed, from its echo to the menu after it; empty
// when the program did not get that far.
std::string shown_by(const std::string& out, int choice) {
    std::string echo = echo_gbk(choice);
    size_t at = out.find(echo);
    if (at == std::string::npos) return "";
    at += echo.size();
    size_t end = out.find(menu_gbk(), at);
    return end == std::string::npos ? out.substr(at) : out.substr(at, end - at);
}

// The calls of each operation, by their place in the counted list.
struct phases {
    size_t save_rename = 0, report_start = 0, report_rename = 0, load_start = 0;
};

// A save and a report each end with their rename and the folder's sync.
phases find_phases(const std::vector<std::string>& calls) {
    phases p;
    int renames = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        size_t n = i + 1;  // calls count from 1
        const std::string& c = calls[i];
        bool syncing = c == "open_folder" || c == "fsync" || c == "close";
        if (renames == 1 && p.report_start == 0 && !syncing) p.report_start = n;
        if (renames == 2 && p.load_start == 0 && c == "open") p.load_start = n;
        if (c == "rename") (renames++ == 0 ? p.save_rename : p.report_rename) = n;
    }
    return p;
}

struct table {
    std::vector<std::string> calls;
    phases at;
    outcome clean;          // the run without a fault
    bool fallback = false;  // no O_TMPFILE: a kill may leave a named temporary
};

bool is_temporary(const std::string& name) {
    for (const char* base : {"engineer.txt.", "report.txt."}) {
        std::string b = base;
        if (name.size() == b.size() + 6 && name.compare(0, b.size(), b) == 0) return true;
    }
    return false;
}

// Checks one spoiled run; the trace names it.
void check(const table& t, size_t call, const std::string& kind, const outcome& o) {
    const std::string& new_data = t.clean.data;
    const std::string& new_report = t.clean.report;
    bool killed = kind.compare(0, 5, "kill_") == 0;
    bool harmless = kind == "short" || kind == "eintr";
    std::string save = shown_by(o.r.out, 6), report = shown_by(o.r.out, 10), load = shown_by(o.r.out, 11);
    bool saved = save == gbk("信息保存成功！\n");
    bool reported = report == gbk("报表生成成功！\n");

    EXPECT_TRUE(o.data == old_data || o.data == new_data) << "data file mixed: " << o.data.size() << " bytes";
    EXPECT_TRUE(o.report == old_report || o.report == new_report) << "report mixed";
    EXPECT_EQ(o.data_mode, 0640u);
    EXPECT_EQ(o.report_mode, 0640u);
    if (saved) {
        EXPECT_EQ(o.data, new_data) << "success told, old file in place";
    }
    if (reported) {
        EXPECT_EQ(o.report, new_report) << "success told, old report in place";
    }

    if (killed) {
        EXPECT_EQ(o.r.status, -1) << "the program was not killed";
        EXPECT_LE(o.leftovers.size(), 1u);
        for (const auto& left : o.leftovers) {
            EXPECT_TRUE(is_temporary(left.first)) << left.first;
            // Unnamed, the new file gets a name only once it is whole.
            bool whole = left.second == (left.first[0] == 'e' ? new_data : new_report);
            if (!t.fallback) {
                EXPECT_TRUE(whole) << left.first << " is not a whole new file";
            }
        }
        return;
    }
    EXPECT_TRUE(o.leftovers.empty()) << "left behind: " << o.leftovers.begin()->first;

    // Each operation told exactly one outcome.
    const std::string cannot_write = gbk("不能写文件!\n");
    EXPECT_TRUE(saved || save == cannot_write || save == gbk("不能打开文件，请按任意键结束！\n")) << save;
    EXPECT_TRUE(reported || report == cannot_write || report == gbk("文件打不开！\n")) << report;
    bool loaded = load.empty();
    EXPECT_TRUE(loaded || load == gbk("文件打不开！\n")) << load;

    // An error on a call of an operation fails it, with the text of a
    // failed open when no new file could be made or the old one may not be
    // written.  Only a folder that may not be read is no failure (its sync
    // is left out), and the close after a load (the bytes are in).
    const std::string& name = t.calls[call - 1];
    bool error = !harmless;
    bool refused = name == "open_tmpfile" || name == "mkstemp" || (name == "access" && kind == "eacces");
    bool no_failure = (name == "open_folder" && kind == "eacces") || (name == "close" && call > t.at.load_start);
    if (harmless || no_failure) {
        EXPECT_TRUE(saved && reported && loaded) << "the fault must not fail the operation";
    }
    if (error && !no_failure) {
        if (call < t.at.report_start) {
            EXPECT_EQ(save, refused ? gbk("不能打开文件，请按任意键结束！\n") : cannot_write);
        } else if (call < t.at.load_start) {
            EXPECT_EQ(report, refused ? gbk("文件打不开！\n") : cannot_write);
        } else {
            EXPECT_FALSE(loaded) << "a load with a failed call";
        }
    }
    // A failure after the rename (the folder's sync) may leave the new file;
    // any earlier one leaves the old.
    if (!saved && o.data == new_data) {
        EXPECT_GT(call, t.at.save_rename) << "new file, failure told";
    }
    if (!saved) {
        EXPECT_LT(call, t.at.report_start) << "the save failed on a call not its own";
    }
    if (!reported) {
        EXPECT_GE(call, t.at.report_start) << "the report failed on a call not its own";
        EXPECT_LT(call, t.at.load_start) << "the report failed on a call not its own";
    }
    if (!reported && o.report == new_report) {
        EXPECT_GT(call, t.at.report_rename);
    }
    if (!loaded) {
        EXPECT_GE(call, t.at.load_start) << "the load failed on a call not its own";
    }

    // A load that failed changed nothing: the two typed records stay.
    size_t records = count_of(o.r.out, "----------------------------------------------------------\n" + gbk("第"));
    EXPECT_EQ(records, loaded ? o.data.size() / 160 : 2u);

    // The flag: only a save that succeeded lets the program end.
    if (saved) {
        EXPECT_EQ(o.r.status, 0);
        EXPECT_EQ(o.r.err, "");
    } else {
        EXPECT_EQ(o.r.status, 1);
        EXPECT_EQ(o.r.err, gbk("输入已结束，工程师信息未保存！\n"));
    }
}

}  // namespace

namespace {

void run_table(bool fallback) {
    auto start = std::chrono::steady_clock::now();
    std::map<std::string, std::string> base;
    if (fallback) base["FAULT_NO_TMPFILE"] = "1";
    table t;
    t.fallback = fallback;
    t.calls = count_calls(base);
    t.at = find_phases(t.calls);
    t.clean = run(base);
    ASSERT_EQ(shown_by(t.clean.r.out, 6), gbk("信息保存成功！\n"));
    ASSERT_EQ(shown_by(t.clean.r.out, 10), gbk("报表生成成功！\n"));
    ASSERT_EQ(t.clean.data.size(), 320u);
    ASSERT_NE(t.clean.report, old_report);
    ASSERT_TRUE(t.at.save_rename > 0 && t.at.report_start > t.at.save_rename &&
                t.at.report_rename > t.at.report_start && t.at.load_start > t.at.report_rename);
    int tried = 0;
    for (size_t call = 1; call <= t.calls.size(); ++call) {
        bool io = t.calls[call - 1] == "read" || t.calls[call - 1] == "write";
        for (const char* kind : kinds) {
            std::string k = kind;
            if ((k == "short" || k == "eintr") && !io) continue;
            SCOPED_TRACE("call " + std::to_string(call) + " (" + t.calls[call - 1] + "), " + k);
            std::map<std::string, std::string> vars = base;
            vars["FAULT_AT"] = std::to_string(call);
            vars["FAULT_KIND"] = k;
            check(t, call, k, run(vars));
            ++tried;
        }
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu calls, %d runs, %.1f s\n", fallback ? "named temporary" : "unnamed temporary",
                t.calls.size(), tried, secs);
    std::string list;
    for (const std::string& c : t.calls) list += c + " ";
    std::printf("calls: %s\n", list.c_str());
}

}  // namespace

TEST(FileFaults, EveryCallOfSaveReportAndLoad) { run_table(false); }

// The same where the file system has no unnamed files.
TEST(FileFaults, EveryCallWithoutUnnamedFiles) { run_table(true); }
