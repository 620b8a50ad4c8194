// The command line through the real program: --help and --version answer
// and end, any other argument is refused; the texts arrive in the charset
// of the locale even through a pipe, and nothing else happens.

#include <gtest/gtest.h>

#include <clocale>

#include "dialogue.h"
#include "text_search.h"

namespace {

const std::string usage =
    "用法：engineers [选项]\n"
    "软件测试工程师管理系统：在中文菜单中输入、删除、查询、修改、排序和输出至多十位\n"
    "软件测试工程师的资料，计算月薪水，保存和导入资料，生成数据报表。\n"
    "\n"
    "文件都在启动程序时的当前文件夹中：\n"
    "  engineer.txt        工程师资料（选择 6 保存，选择 11 导入）；超过 64 KiB 时\n"
    "                      程序不改写它\n"
    "  report.txt          数据报表，GBK 编码的文本（选择 10 生成）\n"
    "  engineer.txt.save   未保存的资料：程序被信号结束（Ctrl-C、关闭窗口、kill）\n"
    "                      或在终端上按 Ctrl-D 结束输入时另存；\n"
    "                      与 engineer.txt 相同时不另存\n"
    "  engineer.txt~       保存前留下的旧资料；有几个时 ls -t 把最新的列在最前\n"
    "                      （保存前先把本次没有读入的记录完整地备份在这里）\n"
    "\n"
    "选项：\n"
    "  -h, --help          显示本帮助后退出\n"
    "  -V, --version       显示版本后退出\n"
    "  --                  结束选项，其后不能再有参数\n"
    "长选项在不与其他选项混淆时可以缩写，例如 --ver。\n"
    "环境变量 NO_COLOR 设置且不为空时，程序不设颜色。\n"
    "\n"
    "退出状态：\n"
    "  0  正常结束（选择 0）\n"
    "  1  输入已结束而工程师资料未保存，或不能写标准输出\n"
    "  2  不认识的参数\n"
    "  被信号结束时，退出状态由该信号决定（shell 中为 128 加信号编号）。\n"
    "\n"
    "详见 man engineers；Windows 上见 engineers.exe 旁的 GUIDE.txt。\n";

// As GNU programs tell it: name and version, copyright, licence, no warranty.
const std::string version = std::string("engineers ") + ENGINEERS_VERSION + "\n" +
                            "Copyright (C) 2026 The engineers authors\n"
                            "许可证：MIT <https://opensource.org/licenses/MIT>。\n"
                            "本软件是自由软件：您可以自由地修改和重新发布它。\n"
                            "在法律允许的范围内，本软件不提供任何担保。\n";

std::string refused(const std::string& shown) {
    return "engineers：不认识的参数“" + shown + "”，用法见 engineers --help\n";
}

bool is_ascii(const std::string& s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The locale a case runs in, for the charset its user has: "UTF-8",
// "GBK", or "C" for the plain C locale.  Wine takes the Windows program's
// ANSI code page from the locale's language alone, so there every user but
// the C locale's is a Chinese one.
std::string locale_for(const std::string& charset) {
    if (charset == "C") return "C";
    if (under_launcher()) return "zh_CN." + charset;
    return charset == "GBK" ? "zh_CN.GBK" : "C.UTF-8";
}

// The program's texts as it writes them for that user.  POSIX: in the
// locale's charset, the plain C locale's ASCII taken as UTF-8.  Windows:
// in the ANSI code page, GBK's for a Chinese user.
std::string as_written(const std::string& readable, const std::string& charset) {
    bool gbk_bytes = under_launcher() ? charset != "C" : charset == "GBK";
    return gbk_bytes ? gbk(readable) : readable;
}

bool locale_installed(const std::string& locale) {
    std::string before = std::setlocale(LC_CTYPE, nullptr);
    bool found = std::setlocale(LC_CTYPE, locale.c_str()) != nullptr;
    std::setlocale(LC_CTYPE, before.c_str());
    return found;
}

struct option_case {
    const char* name;
    std::vector<std::string> args;
    std::string charset;   // of the user's locale: "UTF-8", "GBK" or "C"
    std::string out, err;  // readable text
    int status;
    std::string stdout_path = "";  // standard output to this file instead
};

void PrintTo(const option_case& c, std::ostream* os) { *os << c.name; }

class Options : public ::testing::TestWithParam<option_case> {};

TEST_P(Options, AnswerAndEndBeforeTheMenu) {
    const option_case& c = GetParam();
    std::string locale = locale_for(c.charset);
    if (under_launcher() && c.charset == "C" && !(is_ascii(c.out) && is_ascii(c.err))) {
        GTEST_SKIP() << "Windows writes the C locale in a Western code page, which has no Chinese";
    }
    for (const std::string& arg : c.args) {
        if (under_launcher() && !is_ascii(arg))
            GTEST_SKIP() << "Wine reads a non-ASCII argument by a Unix locale";
    }
    if (!under_launcher() && !locale_installed(locale)) {
        GTEST_SKIP() << "the locale " << locale << " is not installed (.ci/terminal.sh makes it)";
    }
    scratch_dir dir;
    run_options options;
    options.args = c.args;
    options.env = {"LC_ALL=" + locale};
    options.stdout_path = c.stdout_path;
    session s(dir, options);
    // The menu's answers wait in the input: a program that went on to the
    // menu would show it.
    s.send("1\n7\n");
    run_result r = s.finish();
    EXPECT_EQ(r.out, as_written(c.out, c.charset));
    EXPECT_EQ(r.err, as_written(c.err, c.charset));
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(dir.names().empty()) << "the program wrote a file";
    if (crlf_text()) {
        EXPECT_EQ(count_of(s.out + s.err, "\n"), count_of(s.out + s.err, "\r\n"))
            << "text line ends";
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Options,
    ::testing::Values(
        option_case{"Help", {"--help"}, "UTF-8", usage, "", 0},
        option_case{"HelpShort", {"-h"}, "UTF-8", usage, "", 0},
        option_case{"HelpInAGbkLocale", {"--help"}, "GBK", usage, "", 0},
        option_case{"HelpInTheCLocale", {"-h"}, "C", usage, "", 0},
        option_case{"Version", {"--version"}, "C", version, "", 0},
        option_case{"VersionShort", {"-V"}, "UTF-8", version, "", 0},
        option_case{"TheFirstOptionCounts", {"-V", "--help"}, "C", version, "", 0},
        option_case{"Unknown", {"--verbose"}, "UTF-8", "", refused("--verbose"), 2},
        option_case{"UnknownInAGbkLocale", {"-x"}, "GBK", "", refused("-x"), 2},
        option_case{
            "UnknownAfterAKnownOne", {"--help", "--verbose"}, "UTF-8", "", refused("--verbose"), 2},
        option_case{"ShortOptionsDoNotCombine", {"-hV"}, "UTF-8", "", refused("-hV"), 2},
        option_case{"NamesAreExact", {"--HELP"}, "UTF-8", "", refused("--HELP"), 2},
        option_case{"Empty", {""}, "UTF-8", "", refused(""), 2},
        option_case{"ShownAsTyped", {"--名字"}, "UTF-8", "", refused("--名字"), 2},
        option_case{"ControlCharactersShownAsQuestionMarks",
                    {"\x1b[2J\a-x\x7F"},
                    "UTF-8",
                    "",
                    refused("?[2J?-x?"),
                    2},
        option_case{"LongShownWhole",
                    {std::string(600, 'a') + "b"},
                    "UTF-8",
                    "",
                    refused(std::string(600, 'a') + "b"),
                    2},
        option_case{
            "HelpToAFullDevice", {"--help"}, "UTF-8", "", "不能写标准输出!\n", 1, "/dev/full"},
        option_case{"VersionShortened", {"--ver"}, "UTF-8", version, "", 0},
        option_case{"HelpShortenedToOneLetter", {"--h"}, "UTF-8", usage, "", 0},
        option_case{"LongerThanTheName", {"--versions"}, "UTF-8", "", refused("--versions"), 2},
        option_case{"ShortenedButNotLong", {"-ver"}, "UTF-8", "", refused("-ver"), 2},
        option_case{"ThreeDashes", {"---help"}, "UTF-8", "", refused("---help"), 2},
        option_case{"DoubleDashEndsTheOptions", {"--help", "--"}, "UTF-8", usage, "", 0},
        option_case{
            "NoOperandAfterTheDoubleDash", {"--", "--help"}, "UTF-8", "", refused("--help"), 2},
        option_case{"NoOperandAfterTheOptions", {"-V", "--", "x"}, "UTF-8", "", refused("x"), 2}),
    [](const ::testing::TestParamInfo<option_case>& i) { return std::string(i.param.name); });

// "--" alone ends options that are not there: the menu starts as without it.
TEST(CommandLineEnd, DoubleDashAloneStartsTheMenu) {
    scratch_dir dir;
    run_options options;
    options.args = {"--"};
    run_result r = run_program(dir, "0\n", options);
    EXPECT_EQ(r.out, menu_gbk() + prompt_gbk() + gbk("正常结束！\n"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
