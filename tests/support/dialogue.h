#pragma once

// Runs the real program as a user would: bytes on its standard input, its
// standard output and error captured, in a scratch working directory.
//
// Configuration, from the environment:
//   ENGINEERS_PROGRAM   the program to run (default: the one built here)
//   ENGINEERS_LAUNCHER  a command prefix, split on spaces (e.g. "wine")
//   ENGINEERS_CRLF      1 when the program writes "\r\n" text line ends;
//                       standard output and report.txt are compared with
//                       each "\r\n" read as "\n"
//   ENGINEERS_TIMEOUT   seconds one run may take (default 30)

#include <string>
#include <vector>

#include "gbk.h"

struct run_result {
    std::string out;  // standard output, line ends as "\n"
    std::string err;  // standard error, line ends as "\n"
    int status = -1;  // exit status, or -1 when killed
    int signal = 0;   // the signal that ended it, if one did
};

// A fresh, empty working directory, removed with all it holds at the end.
struct scratch_dir {
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    std::string path;
    std::string file(const std::string& name) const { return path + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;       // bytes as they are
    std::string read_text(const std::string& name) const;  // "\r\n" as "\n" when CRLF
    bool exists(const std::string& name) const;
    std::vector<std::string> names() const;  // what the directory holds, sorted
};

struct run_options {
    std::vector<std::string> args;  // the program's arguments
    std::vector<std::string> env;   // "NAME=value", set in its environment
    std::string stdout_path;        // a file for standard output instead of the pipe
    long file_size_limit = -1;      // RLIMIT_FSIZE in bytes; SIGXFSZ ignored
    // Another user to run as (needs root): -1 for the test's own.
    long uid = -1, gid = -1;
    std::vector<unsigned> groups;  // that user's supplementary groups
};

// Runs the program in `dir` with all of `input` on its standard input.
run_result run_program(const scratch_dir& dir, const std::string& input,
                       const run_options& options = {});

// A program running under the test's hand: input sent piece by piece.
struct session {
    session(const scratch_dir& dir, const run_options& options = {});
    ~session();
    void send(const std::string& bytes);
    // Waits until standard output has shown `bytes` `times` times in all.
    // Returns false on timeout or when the program ended first.
    bool wait_for(const std::string& bytes, int times = 1);
    run_result finish();    // closes standard input and waits for the end
    run_result wait_end();  // waits for the end, standard input left open

    int pid = -1;
    int in_fd = -1, out_fd = -1, err_fd = -1;
    std::string out, err;
    bool pump(int timeout_ms);
};

bool under_launcher();  // an emulator stands between test and program
bool crlf_text();

// Bytes that look like nothing in particular, the same on every run.
std::string noise(size_t n, uint32_t seed);

// The 22 lines of the menu and the prompt after it, as the program prints
// them, in GBK.
std::string menu_gbk();
std::string menu_utf8();   // the same, as UTF-8 text
std::string prompt_gbk();  // 请输入您的选择：

// The screen's part from the echo of a choice: "您的选择是：N\n\n".
std::string echo_gbk(int choice);

// What one menu choice printed in `out`, from its echo to the menu after
// it; empty when the program did not get that far.
std::string shown_by(const std::string& out, int choice);
