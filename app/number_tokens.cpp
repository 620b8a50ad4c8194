#include "app/number_tokens.h"

#include <cstdint>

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

// The GBK bytes of 年, 月 and 日.
const char year_mark[] = "\xC4\xEA";
const char month_mark[] = "\xD4\xC2";
const char day_mark[] = "\xC8\xD5";

bool at_mark(const input_stream& in, const char* mark) {
    return in.peek() == static_cast<unsigned char>(mark[0]) &&
           in.byte_at(1) == static_cast<unsigned char>(mark[1]);
}

void skip_blanks(const input_stream& in) {
    for (int c = in.peek(); c >= 0 && c != '\n' && is_space(c); c = in.peek()) in.take();
}

// Up to nine digits, so that no sum overflows; more is no date.
bool date_number(const input_stream& in, int32_t& value) {
    value = 0;
    int digits = 0;
    for (int c = in.peek(); is_digit(c); c = in.peek()) {
        in.take();
        if (++digits > 9) return false;
        value = value * 10 + (c - '0');
    }
    return digits > 0;
}

// What parts two numbers of a date: blanks, or one of the marks with
// blanks around it.
bool date_separator(const input_stream& in, const char* mark) {
    bool blank = is_space(in.peek()) && in.peek() != '\n';
    skip_blanks(in);
    int c = in.peek();
    if (c == '-' || c == '/' || c == '.') {
        in.take();
    } else if (at_mark(in, mark)) {
        in.take();
        in.take();
    } else {
        return blank;
    }
    skip_blanks(in);
    return true;
}

}  // namespace

bool date_line(const input_stream& in, int32_t& year, int32_t& month, int32_t& day) {
    bool ok = date_number(in, year) && date_separator(in, year_mark) && date_number(in, month) &&
              date_separator(in, month_mark) && date_number(in, day);
    if (ok) {
        if (at_mark(in, day_mark)) {
            in.take();
            in.take();
        }
        int c = in.peek();
        ok = c < 0 || is_space(c);
    }
    return ok;
}

void drop_line(const input_stream& in) {
    for (int c = in.peek(); c >= 0; c = in.peek()) {
        in.take();
        if (c == '\n') return;
    }
}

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
