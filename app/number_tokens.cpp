#include "number_tokens.h"

namespace {

void scan_digits(const input_stream& in, decimal& d, bool before_point) {
    for (int c = in.peek(); is_digit(c); c = in.peek()) {
        in.take();
        add_digit(d, c, before_point);
    }
}

// An exponent counts only when a digit follows "e", "e+" or "e-".
void scan_exponent(const input_stream& in, decimal& d) {
    int c = in.peek();
    if (c != 'e' && c != 'E') return;
    size_t k = is_sign(in.byte_at(1)) ? 2 : 1;
    if (!is_digit(in.byte_at(k))) return;
    bool negative = in.byte_at(1) == '-';
    for (size_t i = 0; i < k; ++i) in.take();
    // An exponent past 10^17 stops growing: only that many digits in the
    // token could bring the value back into range, and no input holds them.
    int64_t e = 0;
    for (c = in.peek(); is_digit(c); c = in.peek()) {
        in.take();
        if (e < 100000000000000000) e = e * 10 + (c - '0');
    }
    d.exponent += negative ? -e : e;
}

}  // namespace

bool integer_token(const input_stream& in, bool& negative, int64_t& magnitude) {
    int c = in.peek();
    negative = c == '-';
    if (is_sign(c)) in.take();
    magnitude = 0;
    bool fits = true;
    for (c = in.peek(); is_digit(c); c = in.peek()) {
        in.take();
        if (fits) magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL) fits = false;
    }
    return fits && (negative || magnitude <= 2147483647LL);
}

bool starts_integer(const input_stream& in) {
    int c = in.peek();
    return is_digit(c) || (is_sign(c) && is_digit(in.byte_at(1)));
}

bool starts_real(const input_stream& in) {
    int c = in.peek();
    size_t k = is_sign(c) ? 1 : 0;
    int first = in.byte_at(k);
    return is_digit(first) || (first == '.' && is_digit(in.byte_at(k + 1)));
}

void scan_real(const input_stream& in, decimal& d) {
    d.count = 0;
    d.sticky = false;
    d.exponent = 0;
    int c = in.peek();
    d.negative = c == '-';
    if (is_sign(c)) in.take();
    scan_digits(in, d, true);
    if (in.peek() == '.') {
        in.take();
        scan_digits(in, d, false);
    }
    scan_exponent(in, d);
}
