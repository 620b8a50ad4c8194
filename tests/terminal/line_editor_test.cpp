// The program's own line editing at a real (pseudo-)terminal, for the whole
// run: late answers and key sequences never typed text, whole characters
// erased in each charset, Ctrl-D, stop and continue, what a field may show
// a terminal, and when the pause comes.  Texts are UTF-8 here, GBK where a
// GBK terminal gets them, written out apart from the program's table.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "dialogue.h"
#include "program_session.h"
#include "records.h"
#include "screen_grid.h"
#include "text_search.h"

namespace {

const std::string program = ENGINEERS_PROGRAM;
const std::string choice_prompt = "请输入您的选择：";
const std::string width_question = "\r─\x1b[6n";
const std::string reset = "\x1b[0m";
const std::string green = "\x1b[0;92;40m";
const std::string pause_line = "按回车键返回菜单";
const std::string copy_said = "工程师信息未保存，已另存为 engineer.txt.save\n";
const std::string ended_said = "输入已结束，工程师信息未保存！\n";

// What erasing `columns` columns at the line's end draws: back over
// them, then the rest of the screen cleared.
std::string erased(int columns) {
    if (columns == 1) return "\b\x1b[J";
    return "\x1b[" + std::to_string(columns) + "D\x1b[J";
}

std::string one_record() {
    return image(
        person{7, "张三", "北京", "长安街", "123", 1990, 5, 6, "5000", "5000.000000", 22, 3});
}

// Wait for `wait` (if not empty) past what was waited for before, and
// `later_ms` more, then type `keys`, then send `signal` (if not 0).
struct step {
    std::string wait;
    std::string keys;
    int signal = 0;
    int later_ms = 0;
    bool line_mode = false;             // the terminal put back in line mode before the keys
    unsigned short resize_columns = 0;  // the window made this wide before the keys
    unsigned char kill_key = 0;         // `stty kill` set to this before the keys
    std::string junk{};                 // written to the terminal by another program first
};

struct session_case {
    const char* label = "";
    std::vector<step> steps{};
    std::vector<std::string> shown{};  // in the output in this order, "\r\n" read as "\n"
    std::vector<std::string> never_shown{};
    int exit_code = 0;  // -1: ended by SIGINT
    std::string locale = "C.UTF-8";
    bool answers_at_once = true;
    unsigned short rows = 0, columns = 0;
    std::string data_file{};   // engineer.txt at the start
    std::string saved_name{};  // the first record's name after the run, up to its NUL
    std::string saved_native_place{};
    std::string saved_address{};
    int pauses = -1;                 // -1: not counted
    bool copy_of_data_file = false;  // engineer.txt.save holds the data file's records
    // The screen at the end (a UTF-8 terminal that lays no line out again
    // on a new width): these rows one below the other, somewhere.
    std::vector<std::string> screen_rows{};
    std::vector<std::string> never_on_screen{};  // in no row
    bool screen_rows_last = false;               // the rows end the screen they are on
};

void PrintTo(const session_case& c, std::ostream* os) { *os << c.label; }

bool is_gbk_locale(const std::string& locale) { return locale.find("GB") != std::string::npos; }

// The record dialogue from the menu to the save and the end, with the name
// and the native place as typed.
std::vector<step> add_and_save(const std::string& locale, const std::string& name,
                               const std::string& native) {
    auto text = [&](const std::string& utf8_text) {
        return is_gbk_locale(locale) ? gbk(utf8_text) : utf8_text;
    };
    return {{text(choice_prompt), "1\r"},
            {text("编号:"), "7\r"},
            {text("姓名："), name},
            {text("籍贯："), native},
            {text("地址："), "ca\r"},
            {text("电话："), "123\r"},
            {text("出生年月:"), "1990 5 6\r"},
            {text("基本工资:"), "5000\r"},
            {text("月有效工作日天数:"), "22\r"},
            {text("工作年限:"), "3\r"},
            {text(choice_prompt), "6\r"},
            {text("信息保存成功！"), ""},
            {text(choice_prompt), "0\r"}};
}

class OwnLineEditing : public ::testing::TestWithParam<session_case> {
protected:
    std::string field(size_t at, size_t width) const {
        std::string data = scratch.read("engineer.txt");
        if (data.size() < record::size) return "<no record saved>";
        size_t end = data.find('\0', at);
        return data.substr(at, end == std::string::npos || end > at + width ? width : end - at);
    }
    scratch_dir scratch;
};

std::string joined(const std::vector<std::string>& rows) {
    std::string all;
    for (const std::string& r : rows) all += "|" + r + "\n";
    return all;
}

// What a person sees at the end: the output drawn on a screen model.
void expect_on_screen(const session_case& c, const std::string& output,
                      const std::vector<std::pair<size_t, int>>& widths) {
    screen_grid screen(c.columns != 0 ? c.columns : 80, typed_charset::utf8, "");
    size_t at = 0;
    for (const auto& [from, width] : widths) {
        screen.write(output.substr(at, from - at));
        screen.resize(width);
        at = from;
    }
    screen.write(output.substr(at));
    bool found = false;
    std::string all;
    for (const std::vector<std::string>& rows : screen.pages()) {
        for (size_t r = 0; !found && r + c.screen_rows.size() <= rows.size(); ++r) {
            found = std::equal(c.screen_rows.begin(), c.screen_rows.end(), rows.begin() + r) &&
                    (!c.screen_rows_last || r + c.screen_rows.size() == rows.size());
        }
        for (const std::string& row : rows) {
            for (const std::string& part : c.never_on_screen) {
                EXPECT_EQ(row.find(part), std::string::npos) << part << " on the screen:\n"
                                                             << joined(rows);
            }
        }
        all += joined(rows) + "----\n";
    }
    EXPECT_TRUE(found || c.screen_rows.empty()) << "not on the screen:\n"
                                                << joined(c.screen_rows) << "screens:\n"
                                                << all;
}

TEST_P(OwnLineEditing, ShowsAndStoresWhatThePersonTyped) {
    const session_case& c = GetParam();
    if (c.locale != "C.UTF-8" && std::setlocale(LC_CTYPE, c.locale.c_str()) == nullptr) {
        GTEST_SKIP() << "the locale " << c.locale << " is not installed (.ci/terminal.sh makes it)";
    }
    std::setlocale(LC_CTYPE, "C");
    if (!c.data_file.empty()) scratch.write("engineer.txt", c.data_file);
    terminal_setup setup;
    setup.rows = c.rows;
    setup.columns = c.columns;
    setup.answers_at_once = c.answers_at_once;
    program_session session(program, scratch.path, stream_kind::terminal, stream_kind::terminal,
                            c.locale, setup);
    std::vector<std::pair<size_t, int>> widths;  // from this much output on, this wide
    for (const step& s : c.steps) {
        if (!s.wait.empty()) {
            ASSERT_TRUE(session.wait_for(s.wait)) << "waited for " << s.wait << " in:\n"
                                                  << session.output();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(s.later_ms));
        if (s.line_mode) session.set_line_mode();
        if (s.kill_key != 0) session.set_kill_key(s.kill_key);
        if (!s.junk.empty()) session.write_from_elsewhere(s.junk);
        if (s.resize_columns != 0) {
            session.resize(c.rows != 0 ? c.rows : 24, s.resize_columns);
            widths.emplace_back(session.output().size(), s.resize_columns);
        }
        session.type(s.keys);
        // A shell continues a job once it has stopped: the handler that
        // stops it has done so once the terminal is handed back.
        if (s.signal == SIGCONT) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (s.signal != 0) session.send_signal(s.signal);
    }
    int status = session.finish();
    if (c.exit_code < 0) {
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
            << "wait status " << status;
    } else {
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == c.exit_code)
            << "wait status " << status;
    }
    const std::string screen = without_carriage_returns(session.output());
    size_t at = 0;
    for (const std::string& part : c.shown) {
        size_t found = screen.find(part, at);
        EXPECT_NE(found, std::string::npos) << "not shown (in order): " << part << "\nin:\n"
                                            << screen;
        if (found != std::string::npos) at = found + part.size();
    }
    for (const std::string& part : c.never_shown) {
        EXPECT_EQ(screen.find(part), std::string::npos) << "shown: " << part << "\nin:\n" << screen;
    }
    if (!c.saved_name.empty()) {
        EXPECT_EQ(field(record::name, record::name_width), c.saved_name);
    }
    if (!c.saved_address.empty()) {
        EXPECT_EQ(field(record::address, record::address_width), c.saved_address);
    }
    if (!c.saved_native_place.empty()) {
        EXPECT_EQ(field(record::native_place, record::native_place_width), c.saved_native_place);
    }
    if (c.pauses >= 0) {
        EXPECT_EQ(count_of(screen, pause_line), static_cast<size_t>(c.pauses)) << screen;
    }
    if (c.copy_of_data_file) {
        EXPECT_EQ(scratch.read("engineer.txt.save"),
                  c.data_file.substr(0, c.data_file.size() / record::size * record::size));
    }
    if (!c.screen_rows.empty() || !c.never_on_screen.empty()) {
        expect_on_screen(c, session.output(), widths);
    }
}

session_case late_answer() {
    session_case c;
    c.label = "LateAnswerOfRowTenThenBackspace";
    c.answers_at_once = false;
    c.steps = {{width_question, ""},
               {choice_prompt, "9"},
               {"9", "\x1b[10;3R"},  // the answer, after the question has closed
               {"",
                "\x7f"
                "8\r"},
               {"您的选择是：8", ""},
               {choice_prompt, "0\r"}};
    c.shown = {choice_prompt + "9" + erased(1) + "8\n", "您的选择是：8"};
    c.never_shown = {"您的选择是：9", "0;3R", "[10"};
    return c;
}

session_case keys_sending_sequences() {
    session_case c;
    c.label = "ArrowKeyAndSecondaryDeviceReportAmongDigits";
    c.answers_at_once = false;
    c.steps = {{width_question, ""},
               {choice_prompt, "\x1b[A8\r"},
               {"您的选择是：8", ""},
               {choice_prompt,
                "\x1b[>1;2c"
                "8\x1bOD\r"},
               {"您的选择是：8", ""},
               {choice_prompt, "0\r"}};
    // Up with no line typed before does nothing; Left moves back over the
    // 8, and Enter takes the line whole from there.
    c.shown = {choice_prompt + "8\n", "您的选择是：8", choice_prompt + "8\b\x1b[C\n",
               "您的选择是：8"};
    c.never_shown = {"[A", ">1;2c", "OD", "^["};
    return c;
}

// Erase, word erase (Ctrl-W) and Kill (Ctrl-U) over wide characters.
session_case editing_keys_utf8() {
    session_case c;
    c.label = "EraseWordEraseAndKillInUtf8";
    c.steps = add_and_save(c.locale, "张三\x7f李\r", "北京\x17上海\r");
    c.steps[4].keys = "长安街\x15南京路\r";  // the address
    c.shown = {"姓名：张三" + erased(2) + "李\n", "籍贯：北京" + erased(4) + "上海\n",
               "地址：长安街" + erased(6) + "南京路\n"};
    c.saved_name = gbk("张李");
    c.saved_native_place = gbk("上海");
    return c;
}

session_case erase_at_a_gbk_terminal() {
    session_case c;
    c.label = "EraseInGbk";
    c.locale = "zh_CN.GBK";
    c.steps =
        add_and_save(c.locale, gbk("海淀区") + "\x7f" + gbk("东") + "\r", gbk("李四") + "\x7fx\r");
    c.shown = {gbk("姓名：海淀区") + erased(2) + gbk("东") + "\n",
               gbk("籍贯：李四") + erased(2) + "x\n"};
    c.saved_name = gbk("海淀东");
    c.saved_native_place = gbk("李") + "x";
    return c;
}

// U+20000 has no GBK form: stored as the '?' a UTF-8 terminal gets for it.
session_case four_bytes_at_a_gb18030_terminal() {
    const std::string u20000 = "\x95\x32\x82\x36";
    session_case c;
    c.label = "FourBytesInGb18030";
    c.locale = "zh_CN.GB18030";
    c.steps = add_and_save(c.locale, "a" + u20000 + "b\r",
                           gbk("张") + u20000 + "\x7f" + gbk("三") + "\r");
    c.shown = {gbk("籍贯：张") + u20000 + erased(2) + gbk("三") + "\n"};
    c.saved_name = "a?b";
    c.saved_native_place = gbk("张三");
    return c;
}

session_case ctrl_d_with_unsaved_records() {
    session_case c;
    c.label = "CtrlDKeepsUnsavedRecordsInACopy";
    c.data_file = one_record() + "x";  // the records loaded are not all it holds
    c.steps = {{choice_prompt, "11\r"}, {choice_prompt, "\x04"}};
    c.shown = {choice_prompt + "\n" + copy_said + ended_said + reset};
    c.exit_code = 1;
    c.copy_of_data_file = true;
    return c;
}

// Stopped and continued without a shell: the handler hands the terminal
// back, and the continue draws the line again.
session_case continued_in_front() {
    session_case c;
    c.label = "ContinuedInFrontDrawsThePromptAndTheLineAgain";
    c.steps = {{choice_prompt, "12"},
               {"12", "\x1a", 0, 100},
               {reset, "", SIGCONT},
               {"\x1b[K" + choice_prompt + "12",
                "\x7f\x7f"
                "0\r"}};
    c.shown = {choice_prompt + "12\n" + reset + green + "\r\x1b[K" + choice_prompt + "12" +
               erased(1) + erased(1) + "0\n"};
    return c;
}

std::string times(int n, const std::string& text) {
    std::string all;
    for (int k = 0; k < n; ++k) all += text;
    return all;
}

// At 31 columns the 13th character of a name wraps after a hole; an emoji
// takes two columns: each is erased whole, and the screen shows the line
// as it is stored.
session_case wrap_hole_and_emoji_at_a_narrow_window() {
    session_case c;
    c.label = "WrapHoleAndEmojiErasedAt31Columns";
    c.columns = 31;
    c.steps = add_and_save(c.locale, times(13, "十") + times(4, "\x7f") + "A\r", "a🚀b\x7f\x7fZ\r");
    // The 13th goes whole to the next row and leaves a blank in the hole;
    // erasing it goes back up to the hole.
    c.shown = {"姓名：" + times(12, "十") + " 十" + "\x1b[A\x1b[28C\x1b[J" + erased(2) + erased(2) +
                   erased(2) + "A\n",
               "籍贯：a🚀b" + erased(1) + erased(2) + "Z\n"};
    c.saved_name = gbk(times(9, "十") + "A");
    c.saved_native_place = "aZ";
    return c;
}

// Stopped where no handler sees it (SIGSTOP) and the terminal put back in
// line mode meanwhile: the continue reads the modes, sets the program's
// own again and draws the line; Erase is the program's.
session_case stopped_unseen_in_line_mode() {
    session_case c;
    c.label = "SigstopAndLineModeThenContinue";
    c.steps = add_and_save(c.locale, "李张", "北京\r");
    c.steps.insert(
        c.steps.begin() + 3,
        {{"李张", "", SIGSTOP}, {"", "", SIGCONT, 100, true}, {"\x1b[K姓名：李张", "\x7f王\r"}});
    c.shown = {"\r\x1b[K姓名：李张" + erased(2) + "王\n"};
    c.never_shown = {"李张王"};
    c.saved_name = gbk("李王");
    return c;
}

// The question ends in a line break: continued, it is drawn again whole.
session_case continued_at_the_sort_question() {
    const std::string question = "请您选择排序方式：1编号升序 2姓名升序 3工龄降序";
    session_case c;
    c.label = "ContinuedAtTheSortQuestionDrawsIt";
    c.data_file = one_record();
    c.steps = {{choice_prompt, "11\r"},  {choice_prompt, "7\r"},
               {question + "\r\n", "3"}, {"3", "\x1a", 0, 100},
               {reset, "", SIGCONT},     {"\x1b[K" + question + "\r\n3", "\r"},
               {choice_prompt, "\x04"}};
    c.shown = {question + "\n3\n" + reset + green + "\r\x1b[K" + question + "\n3\n"};
    c.exit_code = 1;
    return c;
}

// Ctrl-Z while the answer is owed: the stop waits for it, so that the
// shell never gets it as typed text.
session_case stopped_while_the_answer_is_owed() {
    session_case c;
    c.label = "StopWaitsForTheAnswerOwed";
    c.answers_at_once = false;
    c.steps = {{width_question, "\x1a"},
               {"", "\x1b[12;3R", 0, 100},  // the stop flushed what was typed before
               {choice_prompt, "", SIGCONT},
               {"\x1b[K" + choice_prompt, "0\r"}};
    c.never_shown = {"[12;3R"};
    return c;
}

session_case loaded_fields_with_controls() {
    std::string rec = one_record();
    put_text(rec, record::name, record::name_width, "\x1b]2;OWNED\x07\x1b[41mzs");
    put_text(rec, record::native_place, record::native_place_width, "bj\x1b[5");
    put_text(rec, record::address, record::address_width,
             "\x80"
             "x");
    session_case c;
    c.label = "LoadedFieldsDriveNoTerminal";
    c.data_file = rec;
    c.steps = {{choice_prompt, "11\r"},
               {choice_prompt, "8\r"},
               {"工作年限:3", ""},
               {choice_prompt, "\x04"}};
    c.shown = {"姓名：?]2;OWNED??[41mzs\n籍贯：bj?[5\n地址：€x\n"};
    c.never_shown = {"\x07", "\x1b]", "\x1b[41m", "\x1b[5\n"};
    c.exit_code = 1;
    return c;
}

session_case no_pause_after_load_and_sort() {
    session_case c;
    c.label = "NoPauseAfterLoadAndSortAt80x24";
    c.rows = 24;
    c.columns = 80;
    c.data_file = one_record();
    c.steps = {{choice_prompt, "11\r"},
               {choice_prompt, "7\r"},
               {"工龄降序", "1\r"},
               {choice_prompt, "\x04"}};
    c.exit_code = 1;
    c.pauses = 0;
    return c;
}

session_case typed_ahead_spares_the_pause() {
    session_case c;
    c.label = "ChoicesTypedAheadSpareThePause";
    c.rows = 24;
    c.columns = 80;
    c.data_file = one_record();
    c.steps = {{choice_prompt, "11\r"},
               {choice_prompt, "8\r8\r"},
               {pause_line, "\r"},
               {choice_prompt, "\x04"}};
    c.exit_code = 1;
    c.pauses = 1;
    return c;
}

// A choice typed at the pause was typed before the menu was in sight: it
// goes with the pause's Enter, and the menu waits for one.
session_case typed_at_the_pause() {
    session_case c;
    c.label = "TypedAtThePauseIsNoAnswerToTheMenu";
    c.rows = 24;
    c.columns = 80;
    c.data_file = one_record();
    c.steps = {{choice_prompt, "11\r"},
               {choice_prompt, "8\r"},
               {pause_line, "0\r"},
               {choice_prompt, "\x04"}};
    c.never_shown = {"您的选择是：0", "正常结束"};
    c.exit_code = 1;
    c.pauses = 1;
    return c;
}

// The window made 5 columns wide at the pause and 80 again: the pause's
// line is drawn again from where it was drawn each time, and no piece of
// it stays.
session_case pause_resized() {
    session_case c;
    c.label = "PauseLineResizedNarrowAndWideAgain";
    c.rows = 24;
    c.columns = 80;
    c.data_file = one_record();
    c.steps = {{choice_prompt, "11\r"},
               {choice_prompt, "8\r"},
               {pause_line, "", 0, 100},
               {"\x1b[J" + pause_line, "", 0, 100},
               {"\x1b[J" + pause_line, "\r", 0, 100},
               {choice_prompt, "\x04"}};
    c.steps[2].resize_columns = 5;
    c.steps[3].resize_columns = 80;
    c.screen_rows = {"", pause_line};
    c.screen_rows_last = true;
    c.exit_code = 1;
    return c;
}

// "1" Enter Enter typed at once: the empty line waiting behind the choice
// is the next question's answer, and is shown as the line end it is.
session_case empty_line_typed_ahead() {
    session_case c;
    c.label = "EmptyLineTypedAheadShownAsALineEnd";
    c.steps = {{choice_prompt, "1\r\r"}, {"编号:\r\n", "\x04"}};
    c.shown = {"编号:\n"};
    c.never_shown = {"^J"};
    return c;
}

// By line breaks the listing (14 rows) and the menu (24) fit 40 rows; at
// 50 columns the menu's lines of 60 and the listing's rule of 58 take two
// rows each.
session_case wrapped_lines_at_50_columns() {
    session_case c;
    c.label = "WrappedLinesCountAt50Columns";
    c.rows = 40;
    c.columns = 50;
    c.data_file = one_record();
    c.steps = {{choice_prompt, "11\r"},
               {choice_prompt, "8\r"},
               {pause_line, "\r"},
               {choice_prompt, "\x04"}};
    c.shown = {"工作年限:3\n\n" + pause_line};
    c.exit_code = 1;
    c.pauses = 1;
    return c;
}

// A number prompt's hint starts a line of its own, right below the line.
session_case hint_below_the_line() {
    const std::string hint = "请输入数字：";
    session_case c;
    c.label = "NumberHintRightBelowTheLine";
    c.steps = {{choice_prompt, "abc\r"},
               {hint, "q \x04\r"},  // Ctrl-D at the end of a line deletes nothing
               {hint, "8\r"},
               {"您的选择是：8", ""},
               {choice_prompt, "0\r"}};
    c.shown = {choice_prompt + "abc\n" + hint + "q \n" + hint + "8\n"};
    return c;
}

// Each kind of sequence a terminal sends, and control keys, glued between
// the keys of the menu's choice and of a name: no sequence reaches a field,
// none is shown, none splits the answer.  The control keys edit: in the
// name Ctrl-A goes to the start (张 before 李), Ctrl-E to the end, Ctrl-R
// searches and Ctrl-V leaves the search, Ctrl-T swaps 张李 back, Ctrl-Y
// and Ctrl-K have nothing to put back or take.  Ctrl-L draws the prompt
// and the line again in place.
session_case sequences_and_control_keys() {
    const std::string menu_keys =
        "\x1b[[A\x1b[3$\x1b]11;rgb:0000/0000/0000\x07\xc2\x9b"
        "A\x1b[M !!\x01\x0b"
        "1\x1b[<0;3;4M\x1bP1$r0m\x1b\\\r";
    const std::string name_keys =
        "李\x01张\x05\x12\x16\x14\x19\x0b\x1b[23$\x1b_x\x1b\\王"
        "\x1b[200~四\x1b[201~\x1bOP\x1b[15;2~\r";
    session_case c;
    c.label = "SequencesAndControlKeysNeverReachAField";
    c.steps = add_and_save(c.locale, name_keys, "北\x0c京\r");
    c.steps[0].keys = menu_keys;
    c.shown = {choice_prompt + "1\n",
               "姓名：李\x1b[2D\x1b[J张李\x1b[2D\x1b[2C\x1b[4D\x1b[J(reverse-i-search)`': "
               "张李\x1b[26D\x1b[J张李\x1b[4D\x1b[J李张王四\n",
               "籍贯：北\r\x1b[J籍贯：北京\n"};
    c.never_shown = {"^", "rgb", "r0m", "!!", "<0;", "23$", "[M", "?", "[1", "OP"};
    c.saved_name = gbk("李张王四");
    c.saved_native_place = gbk("北京");
    return c;
}

session_case signal_at_a_prompt_with_a_narrow_colon() {
    session_case c;
    c.label = "CopyToldOnALineOfItsOwnAfterCtrlC";
    c.data_file = one_record() + "x";  // the records loaded are not all it holds
    c.steps = {{choice_prompt, "11\r"}, {choice_prompt, "1\r"}, {"编号:", "\x03"}};
    c.shown = {"编号:" + reset + "\n" + copy_said};
    c.exit_code = -1;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, OwnLineEditing,
    ::testing::Values(late_answer(), keys_sending_sequences(), editing_keys_utf8(),
                      erase_at_a_gbk_terminal(), four_bytes_at_a_gb18030_terminal(),
                      ctrl_d_with_unsaved_records(), continued_in_front(),
                      stopped_while_the_answer_is_owed(), loaded_fields_with_controls(),
                      no_pause_after_load_and_sort(), typed_ahead_spares_the_pause(),
                      typed_at_the_pause(), pause_resized(), empty_line_typed_ahead(),
                      wrapped_lines_at_50_columns(), hint_below_the_line(),
                      signal_at_a_prompt_with_a_narrow_colon(), sequences_and_control_keys(),
                      stopped_unseen_in_line_mode(), continued_at_the_sort_question(),
                      wrap_hole_and_emoji_at_a_narrow_window()),
    [](const auto& info) { return std::string(info.param.label); });

// The keys that edit inside a line and bring lines back, at a real
// terminal: what each draws and what the record keeps.
const std::string left = "\x1b[D", home = "\x1b[H", end_key = "\x1b[F", up = "\x1b[A";

session_case keys_case(const char* label, const std::string& name, const std::string& native,
                       const std::vector<std::string>& shown, const std::string& saved_name,
                       const std::string& saved_native) {
    session_case c;
    c.label = label;
    c.steps = add_and_save(c.locale, name, native);
    c.shown = shown;
    c.saved_name = gbk(saved_name);
    c.saved_native_place = gbk(saved_native);
    return c;
}

// Half a name typed at 80 columns, the window made 12 wide: the row stays
// where it was drawn, cut at 12, so the prompt and the line are drawn again
// from its start, over two rows now; the rest of the dialogue runs at 80
// columns again.
session_case resized_with_a_half_typed_line() {
    session_case c =
        keys_case("ResizeDrawsTheHalfTypedLineAgain", "", "北京\r", {}, "abcdefghijk", "北京");
    c.rows = 60;  // large enough for the dialogue without a pause
    c.columns = 80;
    c.steps[2].keys = "abcdefghij";
    c.steps.insert(c.steps.begin() + 3, step{"abcdefghij", ""});
    c.steps[3].resize_columns = 12;
    c.steps.insert(c.steps.begin() + 4, step{"\x1b[J姓名：", "k\r"});
    c.steps[5].resize_columns = 80;
    c.shown = {"姓名：abcdefghij\r\x1b[J姓名：abcdefghijk\n"};
    c.screen_rows = {"姓名：abcdef", "ghijk"};
    return c;
}

// Each Alt key a person may press by mistake, then a letter: the Alt key
// goes whole, the letter is typed, nothing stops the input.  Alt-] and the
// keys that start a terminal's string are keys once the typed bytes pause;
// Alt-[, Alt-O and Alt-N once their sequence's time is over.
session_case alt_keys_then_a_letter() {
    session_case c =
        keys_case("AltKeysGoWholeAndTheNextKeyIsTyped", "", "", {}, "abcdef", "ghijklmnopqr");
    std::vector<step> name = {{"姓名：", "a"}};
    const char* strings[] = {"\x1b]", "\x1b_", "\x1b^", "\x1bP", "\x1bX"};
    char letter = 'b';
    for (const char* alt : strings) {
        name.push_back({"", alt});
        name.push_back({"", std::string(1, letter++), 0, 200});
    }
    name.push_back({"", "\r"});
    std::vector<step> native = {{"籍贯：", ""}};
    const char* others[] = {"\x1bx",
                            "\x1b.",
                            "\x1bu",
                            "\x1bt",
                            "\x1by",
                            "\x1b<",
                            "\x1b"
                            "1",
                            "\x1b#",
                            "\x1b "};
    for (const char* alt : others) {
        native.push_back({"", alt});
        native.push_back({"", std::string(1, letter++)});
    }
    for (const char* alt : {"\x1b[", "\x1bO", "\x1bN"}) {
        native.push_back({"", alt});
        native.push_back({"", std::string(1, letter++), 0, 800});
    }
    native.push_back({"", "\r"});
    c.steps.erase(c.steps.begin() + 2, c.steps.begin() + 4);
    c.steps.insert(c.steps.begin() + 2, native.begin(), native.end());
    c.steps.insert(c.steps.begin() + 2, name.begin(), name.end());
    // Alt-Backspace erases the word before the cursor, as in readline.
    for (step& s : c.steps) {
        if (s.wait == "地址：") s.keys = "cd ef\x1b\x7f\x7fx\r";
    }
    c.saved_address = "cdx";
    c.screen_rows = {"姓名：abcdef", "", "籍贯：ghijklmnopqr", "", "地址：cdx"};
    c.never_on_screen = {"^[", "[", "]"};
    return c;
}

// An arrow's ESC and its rest come apart, as over a slow link: still
// Left each time, and the line stays.
session_case arrows_cut_after_escape() {
    session_case c =
        keys_case("ArrowCutAfterItsEscapeIsStillAnArrow", "", "北京\r", {}, "aXbcd", "北京");
    c.steps[2] = {"姓名：", "abcd\x1b"};
    std::vector<step> rest = {{"", "[D", 0, 10}, {"", "\x1b"},       {"", "[D", 0, 100},
                              {"", "\x1b"},      {"", "[D", 0, 400}, {"", "X\r"}};
    c.steps.insert(c.steps.begin() + 3, rest.begin(), rest.end());
    c.screen_rows = {"姓名：aXbcd"};
    c.never_on_screen = {"[D"};
    return c;
}

// `stty kill ^O` while stopped: after the continue Ctrl-O kills.
session_case kill_key_changed_while_stopped() {
    session_case c =
        keys_case("KillKeyChangedWhileStoppedIsReadBack", "", "北京\r", {}, "xy", "北京");
    c.steps[2] = {"姓名：", "abc"};
    std::vector<step> stop = {
        {"abc", "\x1a", 0, 100}, {reset, "", SIGCONT, 0, true}, {"\x1b[K姓名：abc", "\x0fxy\r"}};
    stop[1].kill_key = 0x0f;
    c.steps.insert(c.steps.begin() + 3, stop.begin(), stop.end());
    c.screen_rows = {"姓名：xy"};
    return c;
}

// Ctrl-S is a key the line ignores: the output goes on.
session_case ctrl_s_stops_nothing() {
    return keys_case("CtrlSStopsNoOutput",
                     "a\x13"
                     "b\r",
                     "北京\r", {"姓名：ab\n"}, "ab", "北京");
}

// Twenty listings typed ahead while nothing reads the terminal for a
// second and a half: the program waits until it takes output again, and
// every listing arrives, none lost.
session_case listings_to_a_full_terminal() {
    session_case c =
        keys_case("ListingsWaitForAFullTerminal", "abc\r", "北京\r", {}, "abc", "北京");
    c.rows = 200;  // no pause in a listing
    std::string listings;
    for (int i = 0; i < 20; ++i) listings += "8\r";
    c.steps.back() = {choice_prompt, listings + "0\r"};
    c.steps.push_back({"", "", 0, 1500});
    c.steps.push_back({"正常结束！", ""});
    for (int i = 0; i < 20; ++i) c.shown.push_back("您的选择是：8");
    c.shown.push_back("正常结束！");
    return c;
}

// What another program wrote over the line goes with Ctrl-L; the question
// above stays.
session_case ctrl_l_after_junk() {
    session_case c =
        keys_case("CtrlLClearsWhatAnotherProgramWrote", "", "北京\r", {}, "abc", "北京");
    c.columns = 80;
    c.rows = 60;
    c.steps[2] = {"姓名：", "abc"};
    std::vector<step> junk = {{"abc", "\x0c"}, {"\x1b[J姓名：abc", "\r"}};
    junk[0].junk = "JUNK JUNK JUNK JUNK JUNK JUNK JUNK JUNK JUNK";
    c.steps.insert(c.steps.begin() + 3, junk.begin(), junk.end());
    c.screen_rows = {"编号:7", "", "姓名：abc", "", "籍贯：北京"};
    c.never_on_screen = {"JUNK"};
    return c;
}

// A wrapped name with the cursor on its first row: Ctrl-C's words come
// below the line, not over its second row.
session_case ctrl_c_on_an_upper_row() {
    session_case c;
    c.label = "CtrlCOnAnUpperRowWritesBelowTheLine";
    c.columns = 80;
    c.rows = 60;
    c.data_file = one_record() + "x";  // so the loaded record needs its copy
    c.steps = {{choice_prompt, "11\r"},
               {choice_prompt, "1\r"},
               {"编号:", "8\r"},
               {"姓名：", "", 0, 100},  // the line laid out at the old width first
               {"\x1b[J姓名：", "abcdefghijklmnopqrst\x1b[H"},
               {"opqrst", "\x03", 0, 100}};
    c.steps[3].resize_columns = 20;
    c.exit_code = -1;
    c.screen_rows = {"姓名：abcdefghijklmn", "opqrst", "工程师信息未保存，已"};
    return c;
}

// Continued at the date question, the question is drawn with the digits.
session_case continued_at_the_date_question() {
    session_case c =
        keys_case("ContinuedAtTheDateQuestionDrawsIt", "张三\r", "北京\r", {}, "张三", "北京");
    c.steps[6].keys = "1990";
    std::vector<step> stop = {
        {"1990", "\x1a", 0, 100}, {reset, "", SIGCONT}, {"\x1b[K出生年月:1990", " 5 6\r"}};
    c.steps.insert(c.steps.begin() + 7, stop.begin(), stop.end());
    c.shown = {"\x1b[K出生年月:1990 5 6\n"};
    return c;
}

// The line exactly fills its last row (6 + 14 columns of 20); the window
// made wider, then narrower: one line on the screen, typed on in place.
session_case exact_fit_resized(const char* label, unsigned short first, unsigned short then,
                               const std::vector<std::string>& rows) {
    session_case c = keys_case(label, "", "北京\r", {}, "张三李四王五赵X", "北京");
    c.columns = 80;
    c.rows = 60;
    // The window changes once the program waits at the name, its line laid
    // out at the old width.
    c.steps[2] = {"姓名：", "", 0, 100};
    c.steps[2].resize_columns = first;
    std::vector<step> typed = {
        {"\x1b[J姓名：", "张三李四王五赵"}, {"赵", "", 0, 100}, {"\x1b[J姓名：", "X\r", 0, 100}};
    typed[1].resize_columns = then;
    c.steps.insert(c.steps.begin() + 3, typed.begin(), typed.end());
    c.steps[6].resize_columns = 80;  // the rest of the dialogue as wide as it was
    c.screen_rows = rows;
    c.never_on_screen = {"赵姓", "赵 姓"};
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    KeysOfTheSecondRound, OwnLineEditing,
    ::testing::Values(
        alt_keys_then_a_letter(), arrows_cut_after_escape(), kill_key_changed_while_stopped(),
        ctrl_s_stops_nothing(), listings_to_a_full_terminal(), ctrl_l_after_junk(),
        ctrl_c_on_an_upper_row(), continued_at_the_date_question(),
        exact_fit_resized("ExactFitWidened", 20, 30,
                          {"编号:7", "", "姓名：张三李四王五赵X", "", "籍贯：北京"}),
        exact_fit_resized("ExactFitNarrowed", 20, 12,
                          {"编号:7", "", "姓名：张三李", "四王五赵X", "", "籍贯：北京"})),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    Keys, OwnLineEditing,
    ::testing::Values(
        // ac, Left, b: the rest drawn again and the cursor back; Home, X;
        // End, Y: the cursor moves alone.
        keys_case("MovingAndInsertingInTheMiddle", "ac" + left + "b" + home + "X" + end_key + "Y\r",
                  "北京\r", {"姓名：ac\b\x1b[Jbc\b\x1b[2D\x1b[JXabc\x1b[3D\x1b[3CY\n"}, "XabcY",
                  "北京"),
        // Ctrl-K takes 上海 from the cursor on, Ctrl-A, Ctrl-Y puts it back
        // at the start.
        keys_case("KillAndYank", "张三\r", "北京上海" + left + left + "\x0b\x01\x19\r",
                  {"籍贯：北京上海\x1b[2D\x1b[2D\x1b[J\x1b[4D\x1b[J上海北京\x1b[4D\x1b[4C\n"},
                  "张三", "上海北京"),
        // Up brings back the name typed before; Backspace and 四 edit it.
        keys_case("UpBringsBackTheLineBefore", "张三\r", up + "\x7f四\r",
                  {"籍贯：张三\x1b[2D\x1b[J四\n"}, "张三", "张四"),
        // Ctrl-R and 三 find the name typed before, the cursor on the piece
        // found; Enter takes the line and draws it alone.
        keys_case("CtrlRFindsALineBefore", "张三\r", "\x12三\r",
                  {"籍贯：(reverse-i-search)`': \x1b[3D\x1b[J三': 张三\x1b[2D\x1b[26D\x1b[J张三\n"},
                  "张三", "张三"),
        resized_with_a_half_typed_line()),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------
// Through pipes nothing changes: end of input leaves no copy, and a field's
// bytes go out as they are.

TEST(OwnLineEditingThroughPipes, EndOfInputLeavesNoCopyAndFieldsKeepTheirBytes) {
    scratch_dir scratch;
    std::string rec = one_record();
    put_text(rec, record::name, record::name_width,
             "\x1b]2;OWNED\x07"
             "zs");
    scratch.write("engineer.txt", rec);
    program_session session(program, scratch.path, stream_kind::pipe, stream_kind::pipe);
    session.type("11\n8\n");
    int status = session.finish();
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << "wait status " << status;
    EXPECT_NE(session.output().find(gbk("姓名：") + "\x1b]2;OWNED\x07"
                                                    "zs\n"),
              std::string::npos)
        << session.output();
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"engineer.txt"});
}

// ---------------------------------------------------------------------------
// With a shell on the same terminal.

std::string shell_script(const scratch_dir& dir, const std::string& body) {
    dir.write("shell", "#!/bin/sh\n" + body);
    chmod(dir.file("shell").c_str(), 0700);
    return dir.file("shell");
}

// An answer still due when the program ends is taken out before the shell
// reads the terminal again: its next `read` gets what the person typed.
// The program ends by its menu's way out, or by SIGTERM from elsewhere.
struct due_answer_case {
    const char* label;
    bool by_signal;
};

void PrintTo(const due_answer_case& c, std::ostream* os) { *os << c.label; }

class AnswerDueAtTheEnd : public ::testing::TestWithParam<due_answer_case> {};

TEST_P(AnswerDueAtTheEnd, NeverReachesTheShell) {
    const due_answer_case& c = GetParam();
    scratch_dir scratch;
    terminal_setup setup;
    setup.answers_at_once = false;
    const std::string shell = shell_script(
        scratch, "sh -c 'echo PROGRAM $$.; exec \"$0\"' '" + program +
                     "'\necho ENDED\nIFS= read -r line\nprintf 'read[%s]\\n' \"$line\"\n");
    program_session session(shell, scratch.path, stream_kind::terminal, stream_kind::terminal,
                            "C.UTF-8", setup);
    ASSERT_TRUE(session.wait_for("PROGRAM ")) << session.output();
    ASSERT_TRUE(session.wait_for(".")) << session.output();
    const std::string& out = session.output();
    pid_t pid = std::atoi(out.c_str() + out.find("PROGRAM ") + 8);
    ASSERT_GT(pid, 0) << out;
    ASSERT_TRUE(session.wait_for(width_question)) << session.output();
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    if (c.by_signal) {
        kill(pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } else {
        session.type("0\r");
        ASSERT_TRUE(session.wait_for("正常结束！")) << session.output();
    }
    session.type("\x1b[12;3R");  // late, and within a second of the question
    ASSERT_TRUE(session.wait_for("ENDED")) << session.output();
    session.type("ls\r");
    ASSERT_TRUE(session.wait_for("read[")) << session.output();
    int status = session.finish();
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "wait status " << status;
    EXPECT_NE(session.output().find("read[ls]"), std::string::npos) << session.output();
}

INSTANTIATE_TEST_SUITE_P(WaysOut, AnswerDueAtTheEnd,
                         ::testing::Values(due_answer_case{"MenusWayOut", false},
                                           due_answer_case{"Sigterm", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Stopped from an interactive shell and continued there in the background,
// the program writes nothing, reads nothing and leaves the modes alone:
// waiting for keys, it is stopped again as the terminal stops a job that
// reads (so nothing polls); brought back to the front, it draws its line
// again.
TEST(OwnLineEditingWithAShell, ContinuedInTheBackgroundItWritesNothing) {
    scratch_dir scratch;
    const std::string shell =
        shell_script(scratch, "PS1='$ ' exec bash --norc --noprofile --noediting -i\n");
    program_session session(shell, scratch.path, stream_kind::terminal, stream_kind::terminal);
    ASSERT_TRUE(session.wait_for("$ ")) << session.output();
    session.type("'" + program + "'\r");
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("12");
    ASSERT_TRUE(session.wait_for("12")) << session.output();
    session.type("\x1a");
    ASSERT_TRUE(session.wait_for("Stopped")) << session.output();
    ASSERT_TRUE(session.wait_for("$ ")) << session.output();
    session.type("bg\r");
    ASSERT_TRUE(session.wait_for("$ ")) << session.output();
    const size_t in_background = session.output().size();
    session.type("echo shell\r");
    ASSERT_TRUE(session.wait_for("\nshell")) << session.output();
    // Stopped again as soon as it runs behind the shell.
    bool stopped = false;
    for (int tries = 0; tries < 100 && !stopped; ++tries) {
        const size_t asked = session.output().size();
        session.type("sleep 0.1; jobs\r");
        ASSERT_TRUE(session.wait_for("]+")) << session.output();
        ASSERT_TRUE(session.wait_for("$ ")) << session.output();
        stopped = session.output().find("Stopped", asked) != std::string::npos;
    }
    EXPECT_TRUE(stopped) << session.output();
    EXPECT_TRUE(session.echo_and_line_editing());
    const std::string background = session.output().substr(in_background);
    EXPECT_EQ(background.find('\x1b'), std::string::npos) << background;
    session.type("fg\r");
    ASSERT_TRUE(session.wait_for(green + "\r\x1b[K" + choice_prompt + "12")) << session.output();
    session.type(
        "\x7f\x7f"
        "0\r");
    ASSERT_TRUE(session.wait_for("正常结束！")) << session.output();
    ASSERT_TRUE(session.wait_for("$ ")) << session.output();
    session.type("exit\r");
    int status = session.finish();
    EXPECT_TRUE(status != -1 && WIFEXITED(status)) << "wait status " << status;
}

// Ctrl-Z with the cursor on the first row of a wrapped name: the shell's
// words about the stop come below the line, and the line stays whole.
TEST(OwnLineEditingWithAShell, CtrlZOnAnUpperRowLeavesTheLineWhole) {
    scratch_dir scratch;
    terminal_setup setup;
    setup.rows = 60;
    setup.columns = 80;
    const std::string shell =
        shell_script(scratch, "PS1='$ ' exec bash --norc --noprofile --noediting -i\n");
    program_session session(shell, scratch.path, stream_kind::terminal, stream_kind::terminal,
                            "C.UTF-8", setup);
    ASSERT_TRUE(session.wait_for("$ ")) << session.output();
    session.type("'" + program + "'\r");
    ASSERT_TRUE(session.wait_for(choice_prompt)) << session.output();
    session.type("1\r");
    ASSERT_TRUE(session.wait_for("编号:")) << session.output();
    session.type("7\r");
    ASSERT_TRUE(session.wait_for("姓名：")) << session.output();
    // The first key echoed: the line is drawn at the old width, so that
    // the new one must draw it again.
    session.type("a");
    ASSERT_TRUE(session.wait_for("a")) << session.output();
    session.resize(60, 20);
    const size_t narrowed = session.output().size();
    ASSERT_TRUE(session.wait_for("\x1b[J姓名：a")) << session.output();
    session.type("bcdefghijklmnopqrst\x1b[H");
    ASSERT_TRUE(session.wait_for("opqrst")) << session.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.type("\x1a");
    ASSERT_TRUE(session.wait_for("Stopped")) << session.output();
    ASSERT_TRUE(session.wait_for("$ ")) << session.output();
    screen_grid screen(80, typed_charset::utf8, "");
    screen.write(session.output().substr(0, narrowed));
    screen.resize(20);
    screen.write(session.output().substr(narrowed));
    const std::vector<std::string> rows = screen.rows();
    auto name = std::find(rows.begin(), rows.end(), "姓名：abcdefghijklmn");
    ASSERT_NE(name, rows.end()) << joined(rows);
    ASSERT_LT(name + 2, rows.end()) << joined(rows);
    EXPECT_EQ(*(name + 1), "opqrst") << joined(rows);
    bool told_below = false;
    for (auto row = name + 2; row != rows.end(); ++row) {
        told_below = told_below || row->find("Stopped") != std::string::npos;
    }
    EXPECT_TRUE(told_below) << joined(rows);
    session.type("fg\r");
    ASSERT_TRUE(session.wait_for("\x1b[K姓名：abcdefghijklmnopqrst")) << session.output();
    session.type("\x03");
    ASSERT_TRUE(session.wait_for("$ ")) << session.output();
    session.type("exit\r");
    int status = session.finish();
    EXPECT_TRUE(status != -1 && WIFEXITED(status)) << "wait status " << status;
}

// A shell at the terminal, in job control, and the program started there
// with `extra` typed after its command line.
struct shell_session {
    scratch_dir scratch;
    program_session session;
    explicit shell_session(const std::string& extra = "")
        : session(shell_script(scratch, "PS1='$ ' exec bash --norc --noprofile --noediting -i\n"),
                  scratch.path, stream_kind::terminal, stream_kind::terminal) {
        EXPECT_TRUE(session.wait_for("$ ")) << session.output();
        session.type("'" + program + "'" + extra);
    }
    // Runs a shell command line and waits for the next prompt; returns
    // what came meanwhile.
    std::string command(const std::string& line) {
        size_t from = session.output().size();
        session.type(line + "\r");
        EXPECT_TRUE(session.wait_for("$ ")) << session.output();
        return session.output().substr(from);
    }
};

// Work pasted ahead (a record, forty listings, a save), Ctrl-Z while it
// is under way, `bg`: the program is stopped before its next step, so
// that it writes nothing over the shell, saves nothing and wakes never
// (state T); `fg` goes on where it was, every listing once.
TEST(OwnLineEditingWithAShell, PastedWorkWaitsForTheFrontAfterBg) {
    std::string paste = "\r1\r7\r张三\r北京\r长安街\r123\r1990 5 6\r5000\r22\r3\r";
    for (int k = 0; k < 40; ++k) paste += "8\r";
    shell_session shell(paste + "6\r");
    const std::string listed = "1990年5月6日";  // a listing's, not the input's
    ASSERT_TRUE(shell.session.wait_for(listed)) << shell.session.output();
    shell.session.type("\x1a");
    ASSERT_TRUE(shell.session.wait_for("Stopped")) << shell.session.output();
    ASSERT_TRUE(shell.session.wait_for("$ ")) << shell.session.output();
    const size_t in_background = shell.session.output().size();
    shell.command("bg");
    bool stopped = false;  // as soon as it runs behind the shell
    for (int tries = 0; tries < 100 && !stopped; ++tries) {
        stopped =
            shell.command("sleep 0.1; echo state=$(ps -o stat= -p $(jobs -p))").find("state=T") !=
            std::string::npos;
    }
    EXPECT_TRUE(stopped) << shell.session.output();
    EXPECT_FALSE(shell.scratch.exists("engineer.txt"));
    const std::string background = shell.session.output().substr(in_background);
    EXPECT_EQ(background.find("\x1b"), std::string::npos) << background;
    EXPECT_LE(count_of(background, listed), 1u) << background;  // at most a piece under way
    const size_t in_front = shell.session.output().size();
    shell.session.type("fg\r");
    ASSERT_TRUE(shell.session.wait_for("信息保存成功！")) << shell.session.output();
    ASSERT_TRUE(shell.session.wait_for(choice_prompt)) << shell.session.output();
    EXPECT_TRUE(shell.scratch.exists("engineer.txt"));
    // The listings not yet made come after `fg`: with those shown before
    // the stop, all forty but those that Ctrl-Z threw away unshown (the
    // terminal drops what its buffer held, seen up to seven listings) and
    // the one under way.
    const std::string before_stop = shell.session.output().substr(0, in_background);
    const size_t shown =
        count_of(before_stop, listed) + count_of(shell.session.output().substr(in_front), listed);
    EXPECT_GE(shown, 25u) << shell.session.output();
    shell.session.type("0\r");
    ASSERT_TRUE(shell.session.wait_for("正常结束！")) << shell.session.output();
    shell.command("exit");
}

struct started_behind_case {
    const char* label;
    const char* extra;  // after the program's name on the command line
    const char* input;  // the file "in", when it reads one
};

// Started in the background (`engineers &`), the program is stopped before
// it asks or draws anything, also with its input a file and only its
// output the terminal; `fg` starts the dialogue.
TEST(OwnLineEditingWithAShell, StartedInTheBackgroundWaitsForFg) {
    const started_behind_case cases[] = {
        {"typed input", " &\r", nullptr},
        {"input from a file", " <in &\r", "0\n"},
    };
    for (const started_behind_case& c : cases) {
        shell_session shell;
        if (c.input != nullptr) shell.scratch.write("in", c.input);
        shell.session.type(c.extra);
        ASSERT_TRUE(shell.session.wait_for("$ ")) << c.label << shell.session.output();
        const size_t started = shell.session.output().size();
        // Stopped once it gets as far as the terminal.
        bool stopped = false;
        for (int tries = 0; tries < 100 && !stopped; ++tries) {
            stopped = shell.command("sleep 0.1; jobs").find("Stopped") != std::string::npos;
        }
        EXPECT_TRUE(stopped) << c.label << shell.session.output();
        const std::string background = shell.session.output().substr(started);
        EXPECT_EQ(background.find("\x1b"), std::string::npos) << c.label << background;
        EXPECT_EQ(background.find(choice_prompt), std::string::npos) << c.label << background;
        shell.session.type("fg\r");
        ASSERT_TRUE(shell.session.wait_for(choice_prompt)) << c.label << shell.session.output();
        if (c.input == nullptr) shell.session.type("0\r");
        ASSERT_TRUE(shell.session.wait_for("正常结束！")) << c.label << shell.session.output();
        shell.command("exit");
    }
}

}  // namespace
