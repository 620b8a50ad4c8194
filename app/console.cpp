#include "app/console.h"

#include "platform/text/columns.h"
#include "platform/text/gbk_chars.h"
#include "app/number_tokens.h"
#include "app/texts.h"

#include <cstring>

namespace {

// For a person at a terminal: where the cursor is since the screen was last
// cleared (the rows of the program's lines and of the echo of what was typed,
// as wide as the window), whether it is at a line start, whether something was
// printed since the person last typed a line, and the hint due once the
// typed line is used up without an answer (empty: none).
struct screen_view {
    screen_position cursor;
    int width;  // the window's columns, 0 when unknown
    bool at_line_start;
    bool unseen;
    char hint[160];
};

// The whole of the dialogue's console.  Input is kept in a window of the
// stream: bytes before `in_pos` are consumed, bytes up to `in_len` are read
// ahead.  A real needs a few bytes of look-ahead ("1e+" is not an exponent
// until a digit follows).
struct console_state {
    console_io io;
    char in_buf[4096];
    size_t in_pos, in_len;
    bool in_ended;
    bool token_missing;  // a read found the input ended before its token
    char out_buf[8192];
    size_t out_len;
    screen_view screen;
};

console_state con;

void measure_window() { con.screen.width = con.io.columns ? con.io.columns(con.io.ctx) : 0; }

// Hands the console the whole characters of a full buffer; a lead byte at
// its end stays for the trail byte that the next print brings.
void flush_whole_characters() {
    size_t end = 0;
    for (size_t len; end < con.out_len; end += len) {
        len = gbk_char_length(con.out_buf + end, con.out_len - end);
        if (len == 0) break;
    }
    if (end > 0) con.io.write(con.io.ctx, con.out_buf, end);
    std::memmove(con.out_buf, con.out_buf + end, con.out_len - end);
    con.out_len -= end;
}

// The screen shows `bytes` more: the program's text, or the echo of a line
// the person typed.
void shown(const char* bytes, size_t n, bool typed) {
    if (n == 0) return;
    advance_position(con.screen.cursor, bytes, n, con.screen.width);
    con.screen.at_line_start = bytes[n - 1] == '\n';
    con.screen.unseen = !typed;
}

void write_out(const char* bytes, size_t n) {
    shown(bytes, n, false);
    while (n > 0) {
        if (con.out_len == sizeof con.out_buf) flush_whole_characters();
        size_t room = sizeof con.out_buf - con.out_len;
        size_t take = n < room ? n : room;
        std::memcpy(con.out_buf + con.out_len, bytes, take);
        con.out_len += take;
        bytes += take;
        n -= take;
    }
}

// Makes at least `k` + 1 unconsumed bytes available if the input has them;
// returns the byte at `in_pos` + `k`, or -1 when the input ends before it.
int peek_at(size_t k) {
    while (con.in_len - con.in_pos <= k) {
        if (con.in_ended) return -1;
        if (con.in_pos > 0) {
            std::memmove(con.in_buf, con.in_buf + con.in_pos, con.in_len - con.in_pos);
            con.in_len -= con.in_pos;
            con.in_pos = 0;
        }
        console_flush();  // the user must see the prompt before typing
        measure_window();
        size_t got =
            con.io.read(con.io.ctx, con.in_buf + con.in_len, sizeof con.in_buf - con.in_len);
        if (got == 0) con.in_ended = true;
        if (con.io.rows) shown(con.in_buf + con.in_len, got, true);
        con.in_len += got;
    }
    return static_cast<unsigned char>(con.in_buf[con.in_pos + k]);
}

void consume() { ++con.in_pos; }

int peek() { return peek_at(0); }

// What the number readers walk.
const input_stream stream{peek_at, consume};

// A console command leaves an empty screen (null: none to run); rows count from there.
void start_screen(void (*command)(void*)) {
    console_flush();
    if (command) {
        command(con.io.ctx);
        con.screen.at_line_start = true;
    }
    con.screen.cursor = screen_position{};
    measure_window();
}

// At a terminal, a line that gave no answer says why once it is used up,
// before the read waits for the next one.
void hint_if_due() {
    if (con.screen.hint[0] == '\0' || con.in_pos < con.in_len || con.in_ended) return;
    if (!con.screen.at_line_start) write_out("\n", 1);
    write_out(con.screen.hint, std::strlen(con.screen.hint));
    con.screen.hint[0] = '\0';
}

// Skips white space; false at the end of input, where the dialogue
// cannot go on.
bool skip_space() {
    for (;;) {
        hint_if_due();
        int c = peek();
        if (c < 0) {
            con.token_missing = true;
            return false;
        }
        if (!is_space(c)) return true;
        consume();
    }
}

// A number read dropped what was typed; at a terminal it will say so.
void note_dropped() { hint_for_line(text::number_hint); }

// A number read refused what was typed.  At a terminal the rest of its
// line goes too, so that what follows a refused answer is not taken for
// the answers after it; it will say so.
void refused() {
    if (con.io.rows) {
        for (int c = peek(); c >= 0 && c != '\n'; c = peek()) consume();
    }
    note_dropped();
}

// A number read drops the word it cannot take.
void drop_word() {
    for (int c = peek(); c >= 0 && !is_space(c); c = peek()) consume();
    refused();
}

// Nothing but blanks before the reading point since the last line break
// taken (the start of the buffer being the start of a line read).
bool first_on_line() {
    for (size_t i = con.in_pos; i > 0; --i) {
        if (con.in_buf[i - 1] == '\n') return true;
        if (!is_space(static_cast<unsigned char>(con.in_buf[i - 1]))) return false;
    }
    return true;
}

// At a terminal a word typed at its own question is its whole line: the
// words after a blank would otherwise answer the next questions unseen.
// They are dropped, and the person is told what the field took.  Words
// typed ahead on the line of an earlier question are answers, as ever.
void keep_word_in_field(const char* field, bool own_line) {
    if (!con.io.rows || !own_line || peek() == '\n') return;
    bool more = false;
    int c = peek();
    for (; c >= 0 && c != '\n'; c = peek()) {
        more = more || !is_space(c);
        consume();
    }
    if (c == '\n') consume();
    const text_arg taken{text_arg::field, 0, 0, field, std::strlen(field) + 1};
    if (more) say_text(text::word_hint, &taken, 1);
}

}  // namespace

void hint_for_line(const char* text) {
    if (!con.io.rows) return;
    size_t n = std::strlen(text);
    if (n >= sizeof con.screen.hint) n = sizeof con.screen.hint - 1;
    std::memcpy(con.screen.hint, text, n);
    con.screen.hint[n] = '\0';
}

void console_attach(const console_io& attached) {
    con = console_state{};
    con.io = attached;
    con.screen.at_line_start = true;
}

bool input_ended() { return con.token_missing; }

void console_flush() {
    if (con.out_len > 0) con.io.write(con.io.ctx, con.out_buf, con.out_len);
    con.out_len = 0;
}

bool read_int(int32_t& value) {
    for (;;) {
        if (!skip_space()) return false;
        if (!starts_integer(stream)) {
            drop_word();
            continue;
        }
        bool negative;
        int64_t magnitude;
        if (!integer_token(stream, negative, magnitude)) {
            refused();
            continue;
        }
        value = static_cast<int32_t>(negative ? -magnitude : magnitude);
        con.screen.hint[0] = '\0';
        return true;
    }
}

bool read_three_ints(int32_t& first, int32_t& second, int32_t& third) {
    return read_int(first) && read_int(second) && read_int(third);
}

bool read_date_line(int32_t& year, int32_t& month, int32_t& day,
                    bool (*fits)(int32_t year, int32_t month, int32_t day), bool& taken) {
    if (!skip_space()) return false;
    taken = date_line(stream, year, month, day) && fits(year, month, day);
    if (!taken) drop_line(stream);
    con.screen.hint[0] = '\0';
    return true;
}

bool read_real(float& value) {
    decimal d;
    for (;;) {
        if (!skip_space()) return false;
        if (!starts_real(stream)) {
            drop_word();
            continue;
        }
        scan_real(stream, d);
        if (nearest_float(d, value)) {
            con.screen.hint[0] = '\0';
            return true;
        }
        refused();
    }
}

bool read_word(char* field, size_t width) {
    if (!skip_space()) return false;
    bool own_line = first_on_line();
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
    keep_word_in_field(field, own_line);
    return true;
}

void clear_screen() { start_screen(con.io.clear); }
void set_console_colors() { start_screen(con.io.colors); }

void mark_seen() { con.screen.unseen = false; }

long rows_of(const char* text) { return rows_taken(text, std::strlen(text), con.screen.width); }

bool make_room(long rows, const char* pause) {
    if (!con.io.rows) return true;
    // The rest of the line the last answer was on was seen with it.
    while (con.in_pos < con.in_len &&
           is_space(static_cast<unsigned char>(con.in_buf[con.in_pos]))) {
        consume();
        if (con.in_buf[con.in_pos - 1] == '\n') break;
    }
    long window = con.io.rows(con.io.ctx);
    long used = con.screen.cursor.rows;
    if (used == 0 || !con.screen.unseen || window <= 0 || used + rows <= window) return true;
    if (con.in_pos < con.in_len || (con.io.keys_waiting && con.io.keys_waiting(con.io.ctx)))
        return true;
    write_out(pause, std::strlen(pause));
    // One line, taken whole: what it holds was typed before the menu was in
    // sight, and a choice nobody saw taken (a delete, the end) is no answer
    // to it.
    for (;;) {
        int c = peek();
        if (c < 0) {
            con.token_missing = true;
            return false;
        }
        consume();
        if (c == '\n') break;
    }
    clear_screen();
    return true;
}

// At a terminal an error starts on a line of its own, not after a prompt.
void say_error(const char* text) {
    if (con.io.out_terminal && !con.screen.at_line_start) write_out("\n", 1);
    console_flush();
    size_t n = std::strlen(text);
    if (con.io.error) con.io.error(con.io.ctx, text, n);
    if (con.io.out_terminal && n > 0) con.screen.at_line_start = text[n - 1] == '\n';
}

void say_error_text(const char* format, const text_arg* args, size_t count) {
    char line[1024];
    size_t n = format_text(line, sizeof line - 1, format, args, count, con.io.err_terminal);
    line[n] = '\0';
    say_error(line);
}

void say_bytes(const char* bytes, size_t n) { write_out(bytes, n); }

void say_text(const char* format, const text_arg* args, size_t count) {
    char buf[1024];
    write_out(buf, format_text(buf, sizeof buf, format, args, count, con.io.out_terminal));
}

bool person_at_terminal() { return con.io.rows != nullptr; }
