#include "console.h"

#include "../platform/text/gbk_chars.h"
#include "texts.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

console_io io;

// Input is kept in a window of the stream: bytes before `in_pos` are
// consumed, bytes up to `in_len` are read ahead.  A real needs a few bytes
// of look-ahead ("1e+" is not an exponent until a digit follows).
char in_buf[4096];
size_t in_pos, in_len;
bool in_ended;

char out_buf[8192];
size_t out_len;

// For a person at a terminal: how many rows the screen has filled since it
// was last cleared (the program's line breaks and the echo of each typed
// Enter), whether the cursor is at a line start, and whether a number read
// dropped what was typed on the line.
struct screen_view {
    long rows_used;
    bool at_line_start;
    bool hint_due;
};

screen_view screen;

long line_breaks(const char* bytes, size_t n) {
    long count = 0;
    for (size_t i = 0; i < n; ++i) count += bytes[i] == '\n';
    return count;
}

// Hands the console the whole characters of a full buffer; a lead byte at
// its end stays for the trail byte that the next print brings.
void flush_whole_characters() {
    size_t end = 0;
    for (size_t len; end < out_len; end += len) {
        len = gbk_char_length(out_buf + end, out_len - end);
        if (len == 0) break;
    }
    if (end > 0) io.write(io.ctx, out_buf, end);
    std::memmove(out_buf, out_buf + end, out_len - end);
    out_len -= end;
}

void write_out(const char* bytes, size_t n) {
    screen.rows_used += line_breaks(bytes, n);
    if (n > 0) screen.at_line_start = bytes[n - 1] == '\n';
    while (n > 0) {
        if (out_len == sizeof out_buf) flush_whole_characters();
        size_t room = sizeof out_buf - out_len;
        size_t take = n < room ? n : room;
        std::memcpy(out_buf + out_len, bytes, take);
        out_len += take;
        bytes += take;
        n -= take;
    }
}

// Makes at least `k` + 1 unconsumed bytes available if the input has them;
// returns the byte at `in_pos` + `k`, or -1 when the input ends before it.
int peek_at(size_t k) {
    while (in_len - in_pos <= k) {
        if (in_ended) return -1;
        if (in_pos > 0) {
            std::memmove(in_buf, in_buf + in_pos, in_len - in_pos);
            in_len -= in_pos;
            in_pos = 0;
        }
        console_flush();  // the user must see the prompt before typing
        size_t got = io.read(io.ctx, in_buf + in_len, sizeof in_buf - in_len);
        if (got == 0) in_ended = true;
        if (io.rows && got > 0) {
            screen.rows_used += line_breaks(in_buf + in_len, got);
            screen.at_line_start = in_buf[in_len + got - 1] == '\n';
        }
        in_len += got;
    }
    return static_cast<unsigned char>(in_buf[in_pos + k]);
}

int peek() { return peek_at(0); }
void consume() { ++in_pos; }

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_sign(int c) { return c == '+' || c == '-'; }

// At a terminal, a number read that dropped what was typed says so once
// the line is used up, before it waits for the next one.
void hint_if_due() {
    if (!screen.hint_due || in_pos < in_len || in_ended) return;
    screen.hint_due = false;
    if (!screen.at_line_start) write_out("\n", 1);
    write_out(text::number_hint, std::strlen(text::number_hint));
}

// Skips white space; at the end of input the dialogue cannot go on.
void skip_space() {
    for (;;) {
        hint_if_due();
        int c = peek();
        if (c < 0) throw input_ended{};
        if (!is_space(c)) return;
        consume();
    }
}

// A number read dropped what was typed; at a terminal it will say so.
void note_dropped() { screen.hint_due = io.rows != nullptr; }

// A number read drops what it cannot take.
void drop_word() {
    for (int c = peek(); c >= 0 && !is_space(c); c = peek()) consume();
    note_dropped();
}

// Reads one integer token after white space.  Returns false, with the token
// consumed, when it does not fit in 32 bits.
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

void add_digit(decimal& d, int c, bool before_point) {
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

void scan_digits(decimal& d, bool before_point) {
    for (int c = peek(); is_digit(c); c = peek()) {
        consume();
        add_digit(d, c, before_point);
    }
}

bool starts_real() {
    int c = peek();
    size_t k = is_sign(c) ? 1 : 0;
    int first = peek_at(k);
    return is_digit(first) || (first == '.' && is_digit(peek_at(k + 1)));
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

// The nearest binary32 of the decimal; false when it rounds to infinity.
bool nearest_float(const decimal& d, float& out) {
    float value = 0;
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

}  // namespace

void console_attach(const console_io& attached) {
    io = attached;
    in_pos = in_len = 0;
    in_ended = false;
    out_len = 0;
    screen = screen_view{0, true, false};
}

void console_flush() {
    if (out_len > 0) io.write(io.ctx, out_buf, out_len);
    out_len = 0;
}

void read_int(int32_t& value) {
    for (;;) {
        skip_space();
        if (!starts_integer()) {
            drop_word();
            continue;
        }
        bool negative;
        int64_t magnitude;
        if (!integer_token(negative, magnitude)) {
            note_dropped();
            continue;
        }
        value = static_cast<int32_t>(negative ? -magnitude : magnitude);
        screen.hint_due = false;
        return;
    }
}

void read_three_ints(int32_t& first, int32_t& second, int32_t& third) {
    read_int(first);
    read_int(second);
    read_int(third);
}

void read_real(float& value) {
    static decimal d;
    for (;;) {
        skip_space();
        if (!starts_real()) {
            drop_word();
            continue;
        }
        scan_real(d);
        if (nearest_float(d, value)) {
            screen.hint_due = false;
            return;
        }
        note_dropped();
    }
}

void read_word(char* field, size_t width) {
    skip_space();
    size_t n = 0;
    bool full = false;
    for (int c = peek(); c >= 0 && !is_space(c); c = peek()) {
        consume();
        if (full) continue;
        // A GBK lead byte and the byte after it are one character: both
        // go in, or neither does.
        int trail = is_gbk_lead(static_cast<unsigned char>(c)) ? peek() : -1;
        bool pair = trail >= 0 && !is_space(trail);
        size_t size = pair ? 2 : 1;
        if (n + size > width - 1) {
            full = true;
            continue;
        }
        field[n++] = static_cast<char>(c);
        if (pair) {
            consume();
            field[n++] = static_cast<char>(trail);
        }
    }
    field[n] = '\0';
}

void clear_screen() {
    console_flush();
    if (io.clear) io.clear(io.ctx);
    screen.rows_used = 0;
}

void set_console_colors() {
    console_flush();
    if (io.colors) io.colors(io.ctx);
    screen.rows_used = 0;
}

void make_room(long rows, const char* pause) {
    if (!io.rows) return;
    // The rest of the line the last answer was on was seen with it.
    while (in_pos < in_len && is_space(static_cast<unsigned char>(in_buf[in_pos]))) {
        consume();
        if (in_buf[in_pos - 1] == '\n') break;
    }
    long window = io.rows(io.ctx);
    if (screen.rows_used == 0 || window <= 0 || screen.rows_used + rows <= window) return;
    if (in_pos < in_len || (io.keys_waiting && io.keys_waiting(io.ctx))) return;
    write_out(pause, std::strlen(pause));
    // One line: Enter alone is taken; a line that holds an answer is kept
    // for the read that follows.
    for (;;) {
        int c = peek();
        if (c < 0) throw input_ended{};
        if (!is_space(c)) break;
        consume();
        if (c == '\n') break;
    }
    clear_screen();
}

void say_error(const char* text) {
    console_flush();
    if (io.error) io.error(io.ctx, text, std::strlen(text));
}

void say_bytes(const char* bytes, size_t n) { write_out(bytes, n); }
