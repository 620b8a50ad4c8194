#pragma once

#include <chrono>

// The steady clock in milliseconds: the terminal's deadlines (an answer
// owed, a sequence's rest) count on it.
inline long long steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
