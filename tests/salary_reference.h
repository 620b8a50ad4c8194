#pragma once

#include <cstdint>

// The salary worked out apart from the program: the product of the days as
// the 32-bit machine makes it (wrapped modulo 2^32), every other step in
// binary64.
inline double reference_salary(int32_t days, float wage, int32_t years, float benefit, float insurance) {
    int64_t product = static_cast<int64_t>(days) * 10;
    int64_t wrapped = ((product % 4294967296LL) + 4294967296LL) % 4294967296LL;
    if (wrapped >= 2147483648LL) wrapped -= 4294967296LL;
    double a = static_cast<double>(wrapped) + static_cast<double>(wage);
    double c = static_cast<double>(years) * static_cast<double>(benefit) / 100.0;
    return (a + c) * 0.9 - static_cast<double>(insurance);
}
