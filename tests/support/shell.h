#pragma once

// Shell commands the file tests set files up and read them with.

#include <cstdio>
#include <cstdlib>
#include <string>

inline bool succeeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The output of a shell command, or "" when it could not run or failed.
inline std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        if (pclose(p) != 0) return "";
    }
    return out;
}
