#pragma once

#include <chrono>

// The steady clock in milliseconds, the one every wait of the program
// counts on: the terminal's deadlines (a cursor position report, a key
// sequence's rest) and a save's or a load's wait for another program.
inline long long steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
