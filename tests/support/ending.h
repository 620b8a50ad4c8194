#pragma once

// How a run of the program ended when choice 0 was the last thing typed,
// for the test programs that run it.  `told` is what the run said on
// standard error before its end (why a file failed), GBK.

#include <gtest/gtest.h>

#include <string>

#include "dialogue.h"
#include "text_search.h"

enum class ending {
    empty,   // nothing in the roster: ended at once
    saved,   // records, saved since the last edit: ended
    warned,  // records not saved: warned, then the input ended
};

// The line on standard error that tells why `file` failed.
inline std::string failure_told(const std::string& file, const std::string& reason) {
    return gbk(file + "：" + reason + "\n");
}

inline void expect_ending(const run_result& r, ending how, const std::string& told = "") {
    switch (how) {
        case ending::empty:
            EXPECT_TRUE(ends_with(r.out, prompt_gbk() + gbk("正常结束！\n")));
            EXPECT_EQ(r.err, told);
            EXPECT_EQ(r.status, 0);
            break;
        case ending::saved:
            EXPECT_TRUE(ends_with(r.out, prompt_gbk() + gbk("工程师信息已保存，正常结束！\n")));
            EXPECT_EQ(r.err, told);
            EXPECT_EQ(r.status, 0);
            break;
        case ending::warned:
            EXPECT_TRUE(ends_with(r.out, gbk("工程师信息未保存，请选择6保存，否则数据丢失！\n") +
                                             menu_gbk() + prompt_gbk()))
                << "no warning about unsaved records";
            EXPECT_EQ(r.err, told + gbk("输入已结束，工程师信息未保存！\n"));
            EXPECT_EQ(r.status, 1);
            break;
    }
}
