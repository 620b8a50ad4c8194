// The writer of the usage and of a wrong argument, in-process: the
// program's GBK in the charset of the locale, however long the text and
// whatever bytes it holds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dialogue.h"
#include "platform/locale_text.h"

namespace {

class LocaleText : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("LC_ALL");
        had_locale_ = old != nullptr;
        if (old) saved_locale_ = old;
        setenv("LC_ALL", "C.UTF-8", 1);
    }
    void TearDown() override {
        if (had_locale_) {
            setenv("LC_ALL", saved_locale_.c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }

    // What the writer puts on standard error, which is a file meanwhile.
    std::string written(const std::string& gbk_text) {
        int file = open(scratch_.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int saved = dup(STDERR_FILENO);
        dup2(file, STDERR_FILENO);
        close(file);
        bool ok = write_locale_text(text_stream::err, gbk_text.data(), gbk_text.size());
        dup2(saved, STDERR_FILENO);
        close(saved);
        EXPECT_TRUE(ok);
        return scratch_.read("err");
    }

private:
    scratch_dir scratch_;
    bool had_locale_ = false;
    std::string saved_locale_;
};

TEST_F(LocaleText, TextLongerThanTheOutputBufferArrivesWhole) {
    std::string text, expected;
    for (int i = 0; i < 3000; ++i) {
        text += gbk("中");
        expected += "中";
    }
    EXPECT_EQ(written(text + "\n"), expected + "\n");
}

TEST_F(LocaleText, BytesThatAreNoGbkCharacterShowAsQuestionMarks) {
    // A lead byte before a byte that cannot trail it, a byte that starts
    // no character, and a lead byte that ends the text.
    EXPECT_EQ(written("\x81"
                      "0 \xFF"
                      "a " +
                      gbk("中") + "\x81"),
              "?0 ?a 中?");
}

}  // namespace
