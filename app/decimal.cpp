/*
 * Turns a real token's digits into a float: add_digit collects them as 0.digits × 10^exponent, and
 * nearest_float writes that as text for strtof to round.
 */
#include "app/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

void add_digit(decimal& d, int c, bool before_point) {
    // Leading zeros store nothing, and each one after the point lowers the exponent, so "0.05"
    // keeps "5" with exponent -1.
    if (d.count == 0 && c == '0') {
        if (!before_point) d.exponent -= 1;
        return;
    }
    // Counted without a bound: int64_t outlasts any number of typed digits.
    if (before_point) d.exponent += 1;
    if (d.count < sizeof d.digits - 1) {
        d.digits[d.count++] = static_cast<char>(c);
    } else if (c != '0') {
        d.sticky = true;
    }
}

bool nearest_float(const decimal& d, float& out) {
    float value = 0;
    // An exponent of 41 means at least 10^40, beyond any float; below -46 the value is left at
    // zero.
    if (d.count > 0 && d.exponent > 40) return false;
    if (d.count > 0 && d.exponent >= -46) {
        char text[sizeof d.digits + 32];
        size_t n = 0;
        text[n++] = '0';
        text[n++] = '.';
        std::memcpy(text + n, d.digits, d.count);
        n += d.count;
        if (d.sticky) text[n++] = '1';
        text[n++] = 'e';
        *std::to_chars(text + n, text + sizeof text - 1, d.exponent).ptr = '\0';
        value = std::strtof(text, nullptr);
        if (std::isinf(value)) return false;
    }
    out = d.negative ? -value : value;
    return true;
}
