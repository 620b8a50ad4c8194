// An option at a real (pseudo-)terminal: answered before the terminal is
// touched, so no colours, no clearing and no question about the width of
// box pieces; just the usage, in the terminal's UTF-8.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "dialogue.h"
#include "program_session.h"

namespace {

TEST(OptionAtTheTerminal, HelpIsTheUsageAlone) {
    scratch_dir scratch;
    // The session starts a program without arguments: a script that gives
    // the real one its option, on the same terminal.
    const std::string starter = scratch.file("engineers-help");
    std::ofstream(starter) << "#!/bin/sh\nexec '" << ENGINEERS_PROGRAM << "' --help\n";
    ASSERT_EQ(chmod(starter.c_str(), 0700), 0);
    program_session session(starter, scratch.path, stream_kind::terminal, stream_kind::terminal);
    int status = session.finish();
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "wait status " << status;
    const std::string shown = without_carriage_returns(session.output());
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind("用法：engineers [选项]\n", 0), 0u) << shown;
    const std::string last_line =
        "详见 man engineers；Windows 上见 engineers.exe 旁的 GUIDE.txt。\n";
    EXPECT_EQ(
        shown.size() >= last_line.size() ? shown.substr(shown.size() - last_line.size()) : shown,
        last_line);
}

}  // namespace
