// Backups and emergency copies waiting in the folder: a person at a
// terminal is told of each, at the start and after a load; through a pipe
// the program's bytes stay exactly as they were.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "dialogue.h"
#include "program_session.h"
#include "records.h"
#include "text_search.h"

namespace {

const std::string program = ENGINEERS_PROGRAM;
const std::string choice_prompt = "请输入您的选择：";

std::string told(const std::string& name) {
    return "发现 " + name + "，其中的工程师信息可按 README 的步骤取回";
}

// A data file, a backup of a save in place, an emergency copy, one that
// kept its temporary name, and two names that are neither.
void leave_copies(const scratch_dir& dir) {
    dir.write("engineer.txt", noise(160, 3));
    dir.write("engineer.txt~", noise(320, 4));
    dir.write("engineer.txt.save.1", noise(160, 5));
    dir.write("engineer.txt.save-Ab3xYz", noise(160, 6));
    dir.write("engineer.txt.old", noise(160, 7));
    dir.write("report.txt~", "an old report\n");
}

int status_of(int wait_status) {
    return wait_status != -1 && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

TEST(WaitingCopies, PersonAtTerminalIsToldOfEachAtStartAndAfterALoad) {
    scratch_dir dir;
    leave_copies(dir);
    program_session session(program, dir.path, stream_kind::terminal, stream_kind::terminal);
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("11\r");
    ASSERT_TRUE(session.wait_for("您的选择是：11")) << session.output();
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    // The loaded records count as unsaved: cleared, so that 0 ends.
    session.type("9\r");
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("0\r");
    EXPECT_EQ(status_of(session.finish()), 0);
    const std::string& out = session.output();
    for (const char* name : {"engineer.txt~", "engineer.txt.save.1", "engineer.txt.save-Ab3xYz"}) {
        EXPECT_EQ(count_of(out, told(name) + "\r\n"), 2u) << name << "\n" << out;
    }
    EXPECT_EQ(count_of(out, "发现 "), 6u) << "told of a file that is no copy:\n" << out;
    // In the order of the names, before the menu, and after the load.
    size_t first = out.find(told("engineer.txt.save-Ab3xYz"));
    EXPECT_LT(first, out.find(told("engineer.txt.save.1")));
    EXPECT_LT(out.find(told("engineer.txt~")), out.find(choice_prompt));
    EXPECT_GT(out.rfind(told("engineer.txt~")), out.find("您的选择是：11"));
}

// Through pipes, or with only the input a terminal, the copies change
// nothing: the same bytes as in a folder without them.
TEST(WaitingCopies, NotAtATerminalNothingChanges) {
    const std::string typed = "11\n8\n9\n0\n";
    for (stream_kind input : {stream_kind::pipe, stream_kind::terminal}) {
        SCOPED_TRACE(input == stream_kind::pipe ? "pipes" : "input a terminal");
        std::string outputs[2];
        for (int with = 0; with < 2; ++with) {
            scratch_dir dir;
            dir.write("engineer.txt", noise(160, 3));
            if (with) leave_copies(dir);
            program_session session(program, dir.path, input, stream_kind::pipe);
            session.type(input == stream_kind::pipe ? typed : "11\r8\r9\r0\r");
            EXPECT_EQ(status_of(session.finish()), 0);
            outputs[with] = session.output();
        }
        EXPECT_EQ(outputs[1], outputs[0]);
        EXPECT_EQ(count_of(outputs[1], gbk("发现")), 0u);
    }
}

}  // namespace
