#pragma once

// The permission bits of a file the program made or kept.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

// The bits of `path` itself: a link is never followed, so a link where a
// file should be shows as one.  A missing file fails the test.
inline mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}
