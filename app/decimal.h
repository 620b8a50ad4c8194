#pragma once

#include <cstddef>
#include <cstdint>

// The significant digits of a real token, kept to a bound that is far more
// than any binary32 rounding decision needs; a nonzero digit beyond the
// bound is kept as a final 1 so that the rounding still sees it.
struct decimal {
    char digits[400];
    size_t count;
    bool sticky;
    int64_t exponent;  // value = 0.digits x 10^exponent
    bool negative;
};

// Adds the digit `c` ('0' to '9') found before or after the point.
void add_digit(decimal& d, int c, bool before_point);

// The nearest binary32 of the decimal; false when it rounds to infinity.
bool nearest_float(const decimal& d, float& out);
