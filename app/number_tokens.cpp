#include "number_tokens.h"

#include "input_stream.h"

namespace {

void scan_digits(decimal& d, bool before_point) {
    for (int c = peek(); is_digit(c); c = peek()) {
        consume();
        add_digit(d, c, before_point);
    }
}

// An exponent counts only when a digit follows "e", "e+" or "e-".
void scan_exponent(decimal& d) {
    int c = peek();
    if (c != 'e' && c != 'E') return;
    size_t k = is_sign(peek_at(1)) ? 2 : 1;
    if (!is_digit(peek_at(k))) return;
    bool negative = peek_at(1) == '-';
    for (size_t i = 0; i < k; ++i) consume();
    // An exponent past 10^17 stops growing: only that many digits in the
    // token could bring the value back into range, and no input holds them.
    int64_t e = 0;
    for (c = peek(); is_digit(c); c = peek()) {
        consume();
        if (e < 100000000000000000) e = e * 10 + (c - '0');
    }
    d.exponent += negative ? -e : e;
}

}  // namespace

bool integer_token(bool& negative, int64_t& magnitude) {
    int c = peek();
    negative = c == '-';
    if (is_sign(c)) consume();
    magnitude = 0;
    bool fits = true;
    for (c = peek(); is_digit(c); c = peek()) {
        consume();
        if (fits) magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL) fits = false;
    }
    return fits && (negative || magnitude <= 2147483647LL);
}

bool starts_integer() {
    int c = peek();
    return is_digit(c) || (is_sign(c) && is_digit(peek_at(1)));
}

bool starts_real() {
    int c = peek();
    size_t k = is_sign(c) ? 1 : 0;
    int first = peek_at(k);
    return is_digit(first) || (first == '.' && is_digit(peek_at(k + 1)));
}

void scan_real(decimal& d) {
    d.count = 0;
    d.sticky = false;
    d.exponent = 0;
    int c = peek();
    d.negative = c == '-';
    if (is_sign(c)) consume();
    scan_digits(d, true);
    if (peek() == '.') {
        consume();
        scan_digits(d, false);
    }
    scan_exponent(d);
}
