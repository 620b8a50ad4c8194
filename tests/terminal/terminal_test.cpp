// The program at a real (pseudo-)terminal: what a person sees and what the
// data file gets from what they type.  The texts below are written out
// here as UTF-8 on purpose, apart from the program's own table of texts, so
// that a wrong conversion cannot agree with itself.

#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cwchar>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dialogue.h"
#include "program_session.h"
#include "records.h"
#include "text_search.h"

namespace fs = std::filesystem;

void PrintTo(stream_kind kind, std::ostream* os) {
    *os << (kind == stream_kind::pipe ? "pipe" : "terminal");
}

namespace {

const std::string program = ENGINEERS_PROGRAM;

const std::string colours = "\x1b[0;92;40m\x1b[2J\x1b[H";
const std::string clear = "\x1b[H\x1b[2J\x1b[3J";
const std::string reset = "\x1b[0m";

const std::string choice_prompt = "请输入您的选择：";

// The same texts as the GBK bytes the program prints.
const std::string gbk_title_line =
    "\t\xA9\xA7        \xA1\xEC\xA1\xEC \xC8\xED\xBC\xFE\xB2\xE2\xCA\xD4\xB9\xA4\xB3\xCC\xCA\xA6"
    "\xB9\xDC\xC0\xED\xCF\xB5\xCD\xB3 \xA1\xEC\xA1\xEC        \xA9\xA7\n";
const std::string gbk_name_prompt = "\xD0\xD5\xC3\xFB\xA3\xBA";  // 姓名：
const std::string gbk_zhang_san = "\xD5\xC5\xC8\xFD";            // 张三

bool exited_with(int status, int code) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// Every run gets a working directory of its own, so that no data file of
// another run (or of the developer) is read or replaced.
class TerminalSession : public ::testing::Test {
protected:
    std::string data_file() const { return scratch.read("engineer.txt"); }

    // The name field of the only record, up to and with its ending NUL.
    std::string saved_name() const {
        std::string data = data_file();
        if (data.size() != record::size)
            return "<engineer.txt holds " + std::to_string(data.size()) + " bytes>";
        size_t end = data.find('\0', record::name);
        return data.substr(record::name,
                           end == std::string::npos ? record::name_width : end - record::name + 1);
    }

    scratch_dir scratch;
    const std::string& directory = scratch.path;
};

// The columns a line takes on a UTF-8 terminal, by the C library's own
// character widths, with a tab at the start reaching column 8.
size_t columns_of(const std::string& line) {
    static locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    locale_t old = uselocale(utf8_locale);
    size_t columns = 0;
    std::mbstate_t state{};
    for (size_t at = 0; at < line.size();) {
        wchar_t wc;
        size_t len = std::mbrtowc(&wc, line.data() + at, line.size() - at, &state);
        if (len == 0 || len > line.size() - at) break;
        columns = wc == L'\t' ? (columns / 8 + 1) * 8 : columns + static_cast<size_t>(wcwidth(wc));
        at += len;
    }
    uselocale(old);
    return columns;
}

// What a reader finds in a line, leaving out the blanks and the heavy
// horizontal line that only fill columns.
std::string marks_of(std::string line) {
    for (const std::string gap : {" ", "\t", "━"}) {
        for (size_t at = line.find(gap); at != std::string::npos; at = line.find(gap))
            line.erase(at, gap.size());
    }
    return line;
}

// The menu as a UTF-8 terminal shows it, starting at `at` of `screen`: the
// characters of every line in order, and a frame that closes: every line
// 60 columns wide, as on the GBK console it was drawn for.
::testing::AssertionResult menu_shown_at(const std::string& screen, size_t at) {
    std::string expected = menu_utf8();
    for (size_t from = 0, line = 1; line <= 22; ++line) {
        size_t end = expected.find('\n', from);
        size_t shown_end = screen.find('\n', at);
        if (shown_end == std::string::npos)
            return ::testing::AssertionFailure() << "menu cut at line " << line;
        std::string want = expected.substr(from, end - from);
        std::string got = screen.substr(at, shown_end - at);
        if (marks_of(got) != marks_of(want)) {
            return ::testing::AssertionFailure() << "line " << line << " shows \"" << got << "\"";
        }
        if (columns_of(got) != 60) {
            return ::testing::AssertionFailure() << "line " << line << " takes " << columns_of(got)
                                                 << " columns: \"" << got << "\"";
        }
        from = end + 1;
        at = shown_end + 1;
    }
    if (screen.compare(at, 1, "\n") != 0)
        return ::testing::AssertionFailure() << "no empty line after the menu";
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// The screen: UTF-8 text, the colours at start, a clear before each choice's
// echo, the attributes reset at the end.

// The program asks a UTF-8 terminal how wide it draws a box piece before
// anything else, and erases the piece it drew to ask.
const std::string width_question = "\r─\x1b[6n";
const std::string width_erased = "\r\x1b[K";

// When the fake terminal answers the question, if at all.
enum class answered {
    in_time,     // as soon as the question shows
    late,        // once the first menu shows, the question closed
    split,       // its first half in time, the rest late
    even_later,  // at the second menu
    never,
};

struct terminal_case {
    const char* label;
    const char* locale;
    const char* term;    // TERM, null for none
    std::string before;  // keys typed before the answer, in the same write
    const char* report;  // the terminal's answer
    answered when;
    const char* after;             // keys typed after it: the first choice
    bool asked;                    // the question is asked
    bool filled;                   // box pieces get a filler column from the next menu on
    std::string typed_ahead = "";  // keys typed before the program starts
};

void PrintTo(const terminal_case& c, std::ostream* os) { *os << c.label; }

class MenuOnTerminal : public TerminalSession,
                       public ::testing::WithParamInterface<terminal_case> {};

// The program's answer to the question is never typed text: the choice
// typed around it is taken, once, whenever the answer comes.
TEST_P(MenuOnTerminal, TakesTheFirstChoiceAndTheWidthWheneverTheAnswerComes) {
    const terminal_case& c = GetParam();
    terminal_setup setup;
    setup.term = c.term;
    setup.typed_ahead = c.typed_ahead;
    setup.answers_at_once = false;
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal,
                            c.locale, setup);
    const std::string report = c.report;
    const std::string first_half = report.substr(0, report.size() / 2);
    if (c.asked) {
        ASSERT_TRUE(session.wait_for(width_question)) << session.output();
    }
    std::string in_time = c.when == answered::in_time ? report
                          : c.when == answered::split ? first_half
                                                      : "";
    session.type(c.before + in_time);
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    if (c.when == answered::late) session.type(report);
    if (c.when == answered::split) session.type(report.substr(first_half.size()));
    session.type(c.after);
    const bool plain = c.term == nullptr || std::string(c.term) == "dumb";
    ASSERT_TRUE(session.wait_for((plain ? "" : clear) + "您的选择是：8\r\n")) << session.output();
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    if (c.when == answered::even_later) session.type(report);
    session.type("0\r");
    int status = session.finish();
    EXPECT_TRUE(exited_with(status, 0)) << "wait status " << status;

    const std::string& raw = session.output();
    const std::string screen = without_carriage_returns(raw);
    EXPECT_TRUE(is_valid_utf8(raw)) << "GBK bytes reached the terminal:\n" << raw;
    EXPECT_EQ(count_of(raw, "您的选择是："), 1u) << screen;
    // Keys typed while the question was open show at the prompt, edited.
    if (c.before == "8" ||
        c.before ==
            "2\x7f"
            "8" ||
        c.before ==
            "2\x15"
            "8") {
        EXPECT_NE(screen.find(choice_prompt + "8\n"), std::string::npos) << screen;
    }
    if (plain) {
        EXPECT_EQ(raw.find('\x1b'), std::string::npos)
            << "a control sequence to a plain terminal:\n"
            << raw;
        return;
    }
    // The echo of keys typed ahead, the question if asked, then the
    // colours, then straight away the menu.
    std::string echo = c.typed_ahead;
    for (char& k : echo) k = k == '\r' ? '\n' : k;
    const std::string start = echo + (c.asked ? width_question + width_erased : "") + colours;
    ASSERT_EQ(screen.substr(0, start.size()), start);
    EXPECT_EQ(count_of(raw, width_question), c.asked ? 1u : 0u);
    auto menu_at = [&](size_t at) {
        if (c.filled) return menu_shown_at(screen, at);
        return screen.compare(at, menu_utf8().size(), menu_utf8()) == 0
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "not the menu without fillers";
    };
    EXPECT_EQ(count_of(raw, colours), 1u);
    // Choosing 8 clears the screen, and the echo of the choice is the first
    // thing on the cleared screen; 0 does not clear.
    EXPECT_EQ(count_of(raw, clear), 1u);
    std::string cleared =
        clear + "您的选择是：8\n\n对不起，目前没有相关的软件测试工程师资料信息!\n\n";
    size_t after_clear = screen.find(cleared);
    ASSERT_NE(after_clear, std::string::npos) << screen;
    EXPECT_TRUE(menu_at(after_clear + cleared.size())) << screen;
    EXPECT_TRUE(ends_with(screen, "0\n正常结束！\n" + reset)) << screen;
    EXPECT_EQ(count_of(raw, reset), 1u);
}

// The plain C locale names no charset; the terminal is then taken as UTF-8.
// A terminal that draws ambiguous-width characters in two columns gets no
// fillers; one that does not answer, or answers oddly, gets them.
INSTANTIATE_TEST_SUITE_P(
    Terminals, MenuOnTerminal,
    ::testing::Values(
        terminal_case{"OneColumn", "C.UTF-8", "xterm", "8", "\x1b[7;2R", answered::in_time, "\r",
                      true, true},
        terminal_case{"OneColumnInTheCLocale", "C", "xterm", "8", "\x1b[7;2R", answered::in_time,
                      "\r", true, true},
        terminal_case{"TwoColumns", "C.UTF-8", "xterm", "8", "\x1b[12;3R", answered::in_time, "\r",
                      true, false},
        terminal_case{"OnRowNineteen", "C.UTF-8", "xterm", "", "\x1b[19;3R", answered::in_time,
                      "8\r", true, false},
        terminal_case{"OnRowNinetyNine", "C.UTF-8", "xterm", "", "\x1b[99;3R", answered::in_time,
                      "8\r", true, false},
        terminal_case{"KeysRightAfterIt", "C.UTF-8", "xterm", "", "\x1b[12;3R8\r",
                      answered::in_time, "", true, false},
        terminal_case{"KeyBeforeASplitAnswer", "C.UTF-8", "xterm", "8", "\x1b[12;3R",
                      answered::split, "\r", true, false},
        terminal_case{"Late", "C.UTF-8", "xterm", "", "\x1b[12;3R", answered::late, "8\r", true,
                      false},
        terminal_case{"SplitOverTheDeadline", "C.UTF-8", "xterm", "", "\x1b[12;3R", answered::split,
                      "8\r", true, false},
        terminal_case{"AtTheSecondMenu", "C.UTF-8", "xterm", "", "\x1b[12;3R", answered::even_later,
                      "8\r", true, true},
        terminal_case{"RowOnly", "C.UTF-8", "xterm", "", "\x1b[5R", answered::in_time, "8\r", true,
                      true},
        terminal_case{"AnotherReport", "C.UTF-8", "xterm", "", "\x1b[?1;2c", answered::late, "8\r",
                      true, true},
        terminal_case{"BackspaceWhileAsked", "C.UTF-8", "xterm",
                      "2\x7f"
                      "8",
                      "\x1b[12;3R", answered::in_time, "\r", true, false},
        terminal_case{"KillWhileAsked", "C.UTF-8", "xterm",
                      "2\x15"
                      "8",
                      "\x1b[12;3R", answered::in_time, "\r", true, false},
        // A started report cut at the end of the first kibibyte read.  The
        // line of letters is refused whole, the 8 after them with it; the
        // 8 typed next is the choice.
        terminal_case{"MoreThanAKibibyteWhileAsked", "C.UTF-8", "xterm",
                      std::string(1021, 'a') + "\x1b[1" + std::string(1200, 'a') + " 8",
                      "\x1b[12;3R", answered::in_time, "\r8\r", true, false},
        terminal_case{"NoAnswer", "C.UTF-8", "xterm", "", "", answered::never, "8\r", true, true},
        terminal_case{"TypedAhead", "C.UTF-8", "xterm", "", "", answered::never, "", false, true,
                      "8\r"},
        terminal_case{"Dumb", "C.UTF-8", "dumb", "", "", answered::never, "8\r", false, true},
        terminal_case{"NoTermName", "C.UTF-8", nullptr, "", "", answered::never, "8\r", false,
                      true}),
    [](const auto& info) { return std::string(info.param.label); });

// Killed while waiting at the menu or while the width question is open,
// the program puts the terminal back as it found it: echo and line editing
// on, the piece it drew to ask erased, the attributes reset, so that the
// shell is not left green or blind.
struct kill_case {
    const char* name;
    int sig;
    const char* key;  // typed at the terminal instead of kill(), or null
    bool asking;      // while the question is open; at the menu otherwise
};

void PrintTo(const kill_case& c, std::ostream* os) { *os << c.name; }

class KilledOnTerminal : public TerminalSession, public ::testing::WithParamInterface<kill_case> {};

TEST_P(KilledOnTerminal, PutsTheTerminalBackBeforeDying) {
    const kill_case& c = GetParam();
    terminal_setup setup;
    setup.answers_at_once = !c.asking;
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal,
                            "C.UTF-8", setup);
    ASSERT_TRUE(session.wait_for(c.asking ? width_question : choice_prompt)) << session.output();
    if (c.key != nullptr) {
        session.type(c.key);
    } else {
        session.send_signal(c.sig);
    }
    int status = session.finish();
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "wait status " << status;
    // The question is open for a moment only: on a machine too busy to
    // send the signal within it, the end comes at the menu.
    const bool at_menu = session.output().find(colours) != std::string::npos;
    EXPECT_TRUE(ends_with(session.output(), at_menu ? reset : width_question + width_erased))
        << session.output();
    EXPECT_TRUE(session.echo_and_line_editing());
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledOnTerminal,
                         ::testing::Values(kill_case{"CtrlC", SIGINT, "\x03", false},
                                           kill_case{"Term", SIGTERM, nullptr, false},
                                           kill_case{"Hangup", SIGHUP, nullptr, false},
                                           kill_case{"CtrlBackslash", SIGQUIT, "\x1c", false},
                                           kill_case{"CtrlCWhileAsking", SIGINT, "\x03", true},
                                           kill_case{"CtrlBackslashWhileAsking", SIGQUIT, "\x1c",
                                                     true},
                                           kill_case{"TermWhileAsking", SIGTERM, nullptr, true},
                                           kill_case{"HangupWhileAsking", SIGHUP, nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl-Z gives the terminal its own modes and attributes back; continued,
// the program sets its modes and colours again, draws the prompt again on
// a line of its own and waits on.  Each step waits for the program's own
// sign of it, and the run is checked whole once it has ended.
TEST_F(TerminalSession, StoppedAndContinuedTheModesAndColoursGoAndComeBack) {
    const std::string green = "\x1b[0;92;40m";
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal);
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    // Pressed while the program waits for keys, as a person presses it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.type("\x1a");
    ASSERT_TRUE(session.wait_for(reset)) << session.output();
    EXPECT_TRUE(session.echo_and_line_editing());
    EXPECT_TRUE(session.flow_control());  // the shell's Ctrl-S as it was
    // As a shell would, once the stop has taken effect: a stop raised
    // after a continue was sent would discard it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_for(green)) << session.output();
    EXPECT_FALSE(session.echo_and_line_editing());
    EXPECT_FALSE(session.flow_control());
    session.type("0\r");
    int status = session.finish();
    EXPECT_TRUE(exited_with(status, 0)) << "wait status " << status;
    EXPECT_TRUE(session.flow_control());
    EXPECT_EQ(count_of(session.output(), reset), 2u) << session.output();
    // The stop leaves the prompt's line as Enter would, for the shell's words.
    EXPECT_TRUE(ends_with(session.output(), choice_prompt + "\r\n" + reset + green + "\r\x1b[K" +
                                                choice_prompt + "0\r\n正常结束！\r\n" + reset))
        << session.output();
}

// Stopped while the question is open and continued, the program reads on.
TEST_F(TerminalSession, StoppedWhileAskingItReadsOnWhenContinued) {
    terminal_setup setup;
    setup.answers_at_once = false;
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal,
                            "C.UTF-8", setup);
    ASSERT_TRUE(session.wait_for(width_question)) << session.output();
    session.type("\x1a");
    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("8\r");
    ASSERT_TRUE(session.wait_for("您的选择是：8")) << session.output();
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("0\r");
    int status = session.finish();
    EXPECT_TRUE(exited_with(status, 0)) << "wait status " << status;
    EXPECT_TRUE(session.echo_and_line_editing());
}

// In a folder others may write to, a save and a report that cut a second
// hard link say so on the screen, on a line of their own after the result.
TEST_F(TerminalSession, HardLinksCutInASharedFolderAreToldOnTheScreen) {
    scratch_dir elsewhere;
    const std::string record =
        image(person{7, "zs", "bj", "ca", "123", 1990, 5, 6, "5000", "5000.000000", 22, 3});
    elsewhere.write("notes", record);
    elsewhere.write("report", "my report");
    ASSERT_EQ(link(elsewhere.file("notes").c_str(), scratch.file("engineer.txt").c_str()), 0);
    ASSERT_EQ(link(elsewhere.file("report").c_str(), scratch.file("report.txt").c_str()), 0);
    ASSERT_EQ(chmod(directory.c_str(), 01777), 0);
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal);
    for (const char* choice : {"11\r", "6\r", "10\r"}) {
        ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
        session.type(choice);
    }
    ASSERT_TRUE(session.wait_for("报表生成成功！")) << session.output();
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("0\r");
    int status = session.finish();
    EXPECT_TRUE(exited_with(status, 0)) << "wait status " << status;
    const std::string cut = " 另有硬链接：在他人可写的文件夹里写成了新文件，其他链接仍是旧内容\r\n";
    EXPECT_NE(session.output().find("信息保存成功！\r\nengineer.txt" + cut), std::string::npos)
        << session.output();
    EXPECT_NE(session.output().find("报表生成成功！\r\nreport.txt" + cut), std::string::npos)
        << session.output();
    EXPECT_EQ(elsewhere.read("notes"), record);
    EXPECT_EQ(elsewhere.read("report"), "my report");
}

// The end of input typed at a prompt (Ctrl-D) is told on a line of its own;
// after the echo of Enter the cursor is at a line start already.  The
// records loaded from the data file are unsaved and not all it holds (a
// byte follows them), so they are copied, and there is a message.
struct ended_case {
    const char* label;
    std::vector<std::pair<const char*, const char*>> answers;  // from the menu's prompt on
    std::string before_message;
};

void PrintTo(const ended_case& c, std::ostream* os) { *os << c.label; }

class EndedAtTerminal : public TerminalSession, public ::testing::WithParamInterface<ended_case> {};

TEST_P(EndedAtTerminal, TellsItOnALineOfItsOwn) {
    const ended_case& c = GetParam();
    scratch.write("engineer.txt", std::string(record::size + 1, '\0'));
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal);
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("11\r");
    for (const auto& [prompt, answer] : c.answers) {
        ASSERT_TRUE(session.wait_for(prompt)) << session.output();
        session.type(answer);
    }
    session.type("\x04");
    int status = session.finish();
    EXPECT_TRUE(exited_with(status, 1)) << "wait status " << status;
    const std::string message =
        "工程师信息未保存，已另存为 engineer.txt.save\r\n输入已结束，工程师信息未保存！\r\n";
    EXPECT_TRUE(ends_with(session.output(), c.before_message + message + reset))
        << session.output();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndedAtTerminal,
    ::testing::Values(
        ended_case{"AtThePrompt", {{choice_prompt.c_str(), ""}}, choice_prompt + "\r\n"},
        ended_case{"AfterAnEmptyEnter", {{choice_prompt.c_str(), "\r"}}, choice_prompt + "\r\n"},
        ended_case{"AfterAnAnswer",
                   {{choice_prompt.c_str(), "1\r"},
                    {"编号:", "7 zs bj ca 123\r"},
                    {"出生年月:", "1990\r"}},
                   // A year alone is no date: the form is asked for.
                   "出生年月:1990\r\n请输入年 月 日三个数字，如 1990 5 3：\r\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------
// A result stays in sight: when it and the menu after it do not both fit
// the window, the program asks for Enter before it clears the screen for
// the menu.  The listing of one record takes 14 rows with the echo of the
// choice, the menu 24 with its prompt.

const std::string pause_line = "按回车键返回菜单";

std::string one_record_file() {
    return image(
        person{7, "张三", "北京", "长安街", "123", 1990, 5, 6, "5000", "5000.000000", 22, 3});
}

struct window_case {
    const char* label;
    unsigned short rows, columns;
    unsigned short resized_rows;  // the window made this high before the choice; 0: left alone
    const char* keys;             // typed at the first menu
    const char* at_pause;         // typed at the pause
    int pauses;
};

void PrintTo(const window_case& c, std::ostream* os) { *os << c.label; }

class WindowSize : public TerminalSession, public ::testing::WithParamInterface<window_case> {};

TEST_P(WindowSize, KeepsTheResultInSightUntilEnter) {
    const window_case& c = GetParam();
    scratch.write("engineer.txt", one_record_file());
    terminal_setup setup;
    setup.rows = c.rows;
    setup.columns = c.columns;
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal,
                            "C.UTF-8", setup);
    ASSERT_TRUE(session.wait_for(width_question)) << session.output();
    session.type("\x1b[3;2R11\r");
    ASSERT_TRUE(session.wait_for("您的选择是：11")) << session.output();
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    const size_t before = session.output().size();
    if (c.resized_rows != 0) session.resize(c.resized_rows, c.columns);
    session.type(c.keys);
    for (int k = 0; k < c.pauses; ++k) {
        ASSERT_TRUE(session.wait_for(pause_line)) << session.output();
        // The whole listing is on the screen, and nothing of the menu yet.
        const std::string shown =
            without_carriage_returns(session.output().substr(session.output().rfind(clear)));
        EXPECT_NE(shown.find("工作年限:3\n\n" + pause_line), std::string::npos) << shown;
        EXPECT_EQ(shown.find("软件测试工程师管理系统"), std::string::npos) << shown;
        session.type(c.at_pause);
    }
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("\x04");
    int status = session.finish();
    EXPECT_TRUE(exited_with(status, 1)) << "wait status " << status;
    const std::string after = without_carriage_returns(session.output().substr(before));
    EXPECT_EQ(count_of(after, pause_line), static_cast<size_t>(c.pauses)) << after;
    // After Enter at the pause, a cleared screen and the menu on it.
    if (c.pauses > 0) {
        EXPECT_NE(after.find(pause_line + "\n" + clear + "\t┏"), std::string::npos) << after;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowSize,
                         ::testing::Values(window_case{"Small", 24, 80, 0, "8\r", "\r", 1},
                                           window_case{"Large", 40, 120, 0, "8\r", "", 0},
                                           window_case{"JustLargeEnough", 38, 120, 0, "8\r", "", 0},
                                           window_case{"MadeSmaller", 40, 120, 24, "8\r", "\r", 1},
                                           window_case{"SmallWithAChoiceTypedAhead", 24, 80, 0,
                                                       "8 8\r", "\r", 1}),
                         [](const auto& info) { return std::string(info.param.label); });

// End of input at the pause ends the program as it does at any prompt.
TEST_F(TerminalSession, InputEndedAtThePauseEndsTheProgram) {
    // A byte past the record: the records loaded are not all the file
    // holds, so the ending copies them.
    scratch.write("engineer.txt", one_record_file() + "x");
    terminal_setup setup;
    setup.rows = 24;
    setup.columns = 80;
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal,
                            "C.UTF-8", setup);
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("11\r");
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("8\r");
    ASSERT_TRUE(session.wait_for(pause_line)) << session.output();
    session.type("\x04");
    int status = session.finish();
    EXPECT_TRUE(exited_with(status, 1)) << "wait status " << status;
    EXPECT_TRUE(ends_with(session.output(), pause_line +
                                                "\r\n工程师信息未保存，已另存为 engineer.txt.save"
                                                "\r\n输入已结束，工程师信息未保存！\r\n" +
                                                reset))
        << session.output();
}

// The lines the person typed fill rows too: the add dialogue's own lines
// and the menu would fit 40 rows (12 + 24), but with the echo of each
// answer's Enter (9 more) they do not.
TEST_F(TerminalSession, TypedLinesCountTowardTheWindow) {
    terminal_setup setup;
    setup.rows = 40;
    setup.columns = 120;
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal,
                            "C.UTF-8", setup);
    const std::pair<const char*, const char*> dialogue[] = {
        {choice_prompt.c_str(), "1"},
        {"编号:", "7"},
        {"姓名：", "zs"},
        {"籍贯：", "bj"},
        {"地址：", "ca"},
        {"电话：", "123"},
        {"出生年月:", "1990 5 6"},
        {"基本工资:", "5000"},
        {"月有效工作日天数:", "22"},
        {"工作年限:", "3"},
    };
    for (const auto& [prompt, answer] : dialogue) {
        ASSERT_TRUE(session.wait_for(prompt)) << session.output();
        session.type(std::string(answer) + "\r");
    }
    ASSERT_TRUE(session.wait_for(pause_line)) << session.output();
    EXPECT_TRUE(ends_with(session.output(), "工作年限:3\r\n\r\n" + pause_line)) << session.output();
    session.type("\r");
    ASSERT_TRUE(session.wait_for(clear + "\t┏")) << session.output();
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("\x04");
    EXPECT_TRUE(exited_with(session.finish(), 1));
}

// A number prompt that drops what was typed says so, once for the line,
// when it has to wait for another; what it takes is what it took before.
TEST_F(TerminalSession, NumberPromptSaysWhenItCannotTakeWhatWasTyped) {
    const std::string hint = "请输入数字：";
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal);
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("abc ８ x\r");
    ASSERT_TRUE(session.wait_for("\r\n" + hint)) << session.output();
    // What follows a refused word on its line is dropped with it: the 8
    // after q is not taken for the choice.
    session.type("q 8\r");
    ASSERT_TRUE(session.wait_for("\r\n" + hint)) << session.output();
    session.type("8\r");
    ASSERT_TRUE(session.wait_for("您的选择是：8")) << session.output();
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("0\r");
    int status = session.finish();
    EXPECT_TRUE(exited_with(status, 0)) << "wait status " << status;
    EXPECT_EQ(count_of(session.output(), hint), 2u) << session.output();
}

// A listing far larger than what the terminal's writer holds at once
// arrives once, whole.
TEST_F(TerminalSession, LongListingArrivesOnce) {
    std::string file;
    for (int k = 1; k <= 10; ++k) {
        file += image(person{k, "张三丰", "黑龙江省", "长安街长安街长安街长安街长安街长安街",
                             "13800000000", 1990, 5, 6, "5000", "5000.000000", 22, 3});
    }
    scratch.write("engineer.txt", file);
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal);
    ASSERT_TRUE(session.wait_for(width_question)) << session.output();
    session.type("\x1b[3;2R11\r");
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("8\r");
    ASSERT_TRUE(session.wait_for("第10位")) << session.output();
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("\x04");
    EXPECT_TRUE(exited_with(session.finish(), 1));
    const std::string& raw = session.output();
    const std::string listing = raw.substr(raw.rfind(clear));
    EXPECT_GT(listing.size(), 4096u);  // more than the terminal writer holds
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(count_of(listing, "第" + std::to_string(k) + "位"), 1u) << k;
    }
    EXPECT_EQ(count_of(listing, "地址：长安街长安街长安街长安街长安街长安街\r\n"), 10u);
}

// ---------------------------------------------------------------------------
// Standard output through a pipe: no control sequences, the program's own
// GBK bytes.  Typed input is GBK from a pipe, or UTF-8 from a terminal that
// the program converts.

class OutputToPipe : public TerminalSession, public ::testing::WithParamInterface<stream_kind> {};

TEST_P(OutputToPipe, IsRawGbkWithoutControlSequences) {
    const bool typed_at_terminal = GetParam() == stream_kind::terminal;
    const std::string name = typed_at_terminal ? "张三" : gbk_zhang_san;
    const std::string enter = typed_at_terminal ? "\r" : "\n";
    program_session session(program, directory, GetParam(), stream_kind::pipe);
    for (const std::string& line :
         {std::string("1"), std::string("7"), name, std::string("bj"), std::string("ca"),
          std::string("123"), std::string("1990 5 6"), std::string("5000"), std::string("22"),
          std::string("3"), std::string("8"), std::string("6"), std::string("0")}) {
        session.type(line + enter);
    }
    int status = session.finish();
    EXPECT_TRUE(exited_with(status, 0)) << "wait status " << status;

    const std::string& out = session.output();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_NE(out.find(gbk_title_line), std::string::npos) << out;
    EXPECT_NE(out.find(gbk_name_prompt), std::string::npos) << out;
    EXPECT_NE(out.find(gbk_name_prompt + gbk_zhang_san + "\n"), std::string::npos)
        << "the listing:\n"
        << out;
    EXPECT_EQ(saved_name(), gbk_zhang_san + '\0');
}

INSTANTIATE_TEST_SUITE_P(Input, OutputToPipe,
                         ::testing::Values(stream_kind::pipe, stream_kind::terminal),
                         [](const auto& info) {
                             return std::string(info.param == stream_kind::pipe ? "FromPipe"
                                                                                : "FromTerminal");
                         });

// ---------------------------------------------------------------------------
// A name typed in UTF-8 at the terminal is stored as GBK, shown back in
// UTF-8, and a character GBK lacks becomes '?'.

struct typed_name_case {
    const char* label;
    std::string typed;   // UTF-8 (or not), as the terminal sends it
    std::string stored;  // GBK bytes in the name field, before its NUL
    std::string shown;   // UTF-8 in the listing
};

void PrintTo(const typed_name_case& c, std::ostream* os) { *os << c.label; }

class TypedName : public TerminalSession, public ::testing::WithParamInterface<typed_name_case> {};

TEST_P(TypedName, IsStoredAsGbk) {
    const typed_name_case& c = GetParam();
    program_session session(program, directory, stream_kind::terminal, stream_kind::terminal);
    const std::pair<const char*, std::string> dialogue[] = {
        {"请输入您的选择：", "1"},
        {"编号:", "7"},
        {"姓名：", c.typed},
        {"籍贯：", "bj"},
        {"地址：", "ca"},
        {"电话：", "123"},
        {"出生年月:", "1990 5 6"},
        {"基本工资:", "5000"},
        {"月有效工作日天数:", "22"},
        {"工作年限:", "3"},
        {"请输入您的选择：", "8"},
        {"请输入您的选择：", "6"},
        {"信息保存成功！", ""},
        {"请输入您的选择：", "0"},
    };
    for (const auto& [prompt, answer] : dialogue) {
        ASSERT_TRUE(session.wait_for(prompt)) << "no prompt " << prompt << " in:\n"
                                              << session.output();
        if (!answer.empty()) session.type(answer + "\r");
    }
    int status = session.finish();
    EXPECT_TRUE(exited_with(status, 0)) << "wait status " << status;

    EXPECT_EQ(saved_name(), c.stored + '\0');
    const std::string screen = without_carriage_returns(session.output());
    EXPECT_NE(screen.find("\n姓名：" + c.shown + "\n"), std::string::npos) << screen;
}

// The program reads the terminal 1024 bytes at a time; a line of 1022 or
// 1023 spaces before the name cuts its first character across two reads.
INSTANTIATE_TEST_SUITE_P(
    Names, TypedName,
    ::testing::Values(typed_name_case{"Chinese", "张三", "\xD5\xC5\xC8\xFD", "张三"},
                      typed_name_case{"EmojiLackingInGbk", "李😀四", "\xC0\xEE?\xCB\xC4", "李?四"},
                      typed_name_case{"HangulLackingInGbk", "王한五", "\xCD\xF5?\xCE\xE5", "王?五"},
                      typed_name_case{"ByteThatIsNoUtf8",
                                      "\xFF"
                                      "赵",
                                      "?\xD5\xD4", "?赵"},
                      typed_name_case{"StrayContinuationBytes",
                                      "\x80\xBF"
                                      "a赵",
                                      "??a\xD5\xD4", "??a赵"},
                      typed_name_case{"OverlongForm",
                                      "\xC0\xAF"
                                      "赵",
                                      "??\xD5\xD4", "??赵"},
                      typed_name_case{"CutLeadByteBeforeEnter", "ab\xE9", "ab?", "ab?"},
                      typed_name_case{"CutAfterTwoBytes", std::string(1022, ' ') + "张三",
                                      "\xD5\xC5\xC8\xFD", "张三"},
                      typed_name_case{"CutAfterOneByte", std::string(1023, ' ') + "张三",
                                      "\xD5\xC5\xC8\xFD", "张三"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
