#pragma once

// Running the program with the fault-injection library preloaded.

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifndef FAULT_SHIM
#error "FAULT_SHIM names the preloaded library"
#endif

// The sanitizer's options for a preloaded program: the library comes
// before the sanitizer's runtime.
inline std::string shim_asan_options() {
    const char* old = std::getenv("ASAN_OPTIONS");
    return std::string(old ? old : "") + (old && *old ? ":" : "") + "verify_asan_link_order=0";
}

// The program's environment under the shim with `vars` (FAULT_...), as
// "NAME=value" for run_options::env.
inline std::vector<std::string> shim_env(const std::map<std::string, std::string>& vars = {}) {
    std::vector<std::string> env{std::string("LD_PRELOAD=") + FAULT_SHIM,
                                 "ASAN_OPTIONS=" + shim_asan_options()};
    for (const auto& kv : vars) env.push_back(kv.first + "=" + kv.second);
    return env;
}

// The calls the shim logged to `path` (FAULT_LOG), one name each, in order.
inline std::vector<std::string> logged_calls(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> calls;
    long n;
    std::string name;
    while (f >> n >> name) calls.push_back(name);
    return calls;
}
