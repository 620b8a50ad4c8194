#include "platform/text/terminal_reports.h"

#include <cstring>

namespace {

using step = report_filter::step;

const unsigned char esc = 0x1B;
const unsigned char bel = 0x07;
const unsigned char cancel = 0x18;  // CAN and SUB break a string off
const unsigned char substitute = 0x1A;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_parameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// Where the bytes go: the typed text, counted.
struct sink {
    char* out;
    size_t len = 0;
    void put(unsigned char c) { out[len++] = static_cast<char>(c); }
};

// A position report tells its column: "ESC [ row ; column R", nothing more.
int column_of(const report_filter& f) {
    int numbers[2] = {0, 0};
    int which = 0;
    for (size_t k = 2; k < f.held_len; ++k) {
        char c = f.held[k];
        if (c == ';' && which == 0) {
            which = 1;
        } else if (is_digit(c) && numbers[which] < 10000) {
            numbers[which] = numbers[which] * 10 + (c - '0');
        } else {
            return 0;  // a prefix or a third number: no position
        }
    }
    return which == 1 ? numbers[1] : 0;
}

bool held_is(const report_filter& f, const char* text) {
    size_t n = std::strlen(text);
    return !f.overlong && f.held_len == n && std::memcmp(f.held, text, n) == 0;
}

// Only digits after "ESC [": what rxvt sends before its '$'.
bool held_digits_only(const report_filter& f) {
    if (f.held_len <= 2 || f.overlong) return false;
    for (size_t k = 2; k < f.held_len; ++k) {
        if (!is_digit(f.held[k])) return false;
    }
    return true;
}

// The key of the sequence held and its final byte, as a mark, where the
// line uses it.
void put_key(report_filter& f, unsigned char final_byte, sink& out) {
    if (!f.keys_whole || f.pasting || f.overlong) return;
    char whole[sizeof f.held + 2];
    size_t n = 0;
    if (f.alt) whole[n++] = static_cast<char>(esc);
    std::memcpy(whole + n, f.held, f.held_len);
    n += f.held_len;
    whole[n++] = static_cast<char>(final_byte);
    line_key key = key_of_sequence(whole, n);
    if (key == line_key::none) return;
    out.put(esc);
    out.put(key_byte(key));
}

// A whole control sequence: the answers among them are noted, a paste's
// marks followed; the keys go, or come out as marks.
void end_control(report_filter& f, unsigned char final_byte, sink& out) {
    f.now = step::text;
    if (final_byte == '~' && held_is(f, "\x1b[200")) f.pasting = true;
    if (final_byte == '~' && held_is(f, "\x1b[201")) f.pasting = false;
    if (final_byte == 'M' && held_is(f, "\x1b[")) {
        f.now = step::mouse;
        f.mouse_left = 3;
        return;
    }
    char prefix = f.held_len > 2 ? f.held[2] : '\0';
    bool device_report = final_byte == 'c' && (prefix == '?' || prefix == '>');
    if (final_byte != 'R' && final_byte != 'n' && !device_report) {
        put_key(f, final_byte, out);
        return;
    }
    f.answered = true;
    if (final_byte == 'R' && f.column == 0 && !f.overlong) f.column = column_of(f);
}

void hold(report_filter& f, unsigned char c) {
    if (f.held_len < sizeof f.held) {
        f.held[f.held_len++] = static_cast<char>(c);
    } else {
        f.overlong = true;
    }
}

void begin(report_filter& f, step s) {
    f.now = s;
    f.held_len = 0;
    f.overlong = false;
    f.string_len = 0;
    if (s == step::control) {
        hold(f, esc);
        hold(f, '[');
    }
    if (s == step::shift) {
        hold(f, esc);
        hold(f, 'O');
    }
}

// Alt with a key the line does not use goes whole, a character of
// several bytes too; without `keys_whole` the key is typed (false).
bool ignore_alt(report_filter& f, unsigned char c) {
    f.now = step::text;
    if (!f.keys_whole || f.pasting) return false;
    f.lead[0] = c;
    f.lead_len = 1;
    if (typed_char_length(f.charset, f.lead, 1) == 0) {
        f.now = step::alt_char;
    } else {
        f.lead_len = 0;
    }
    return true;
}

// The rest of a character typed with Alt: it goes with its first byte.
// A byte that cannot continue it is taken as it comes.
bool in_alt_char(report_filter& f, unsigned char c) {
    if (c == esc || is_control_key(c) || f.lead_len == sizeof f.lead) {
        f.now = step::text;
        f.lead_len = 0;
        return false;
    }
    f.lead[f.lead_len++] = c;
    size_t n = typed_char_length(f.charset, f.lead, f.lead_len);
    if (n == 0) return true;
    f.now = step::text;
    bool whole = n == f.lead_len;
    f.lead_len = 0;
    return whole;  // else the byte starts what comes next
}

// What follows ESC.  False when the byte is typed after all.
bool after_escape(report_filter& f, unsigned char c) {
    switch (c) {
        case '[':
            begin(f, step::control);
            return true;
        case 'O':
            begin(f, step::shift);
            return true;
        case 'N':
            begin(f, step::shift);
            f.held[1] = 'N';  // a single shift: no key
            return true;
        case ']':
        case 'P':
        case 'X':
        case '^':
        case '_':
            begin(f, step::string);
            return true;
        case '\\':
            f.now = step::text;
            return true;  // a string's end alone
        case esc:
            f.alt = true;
            return true;  // an Escape key, then another sequence
        default:
            return ignore_alt(f, c);
    }
}

bool in_control(report_filter& f, unsigned char c, sink& out) {
    if (c == '[' && held_is(f, "\x1b[")) {
        f.now = step::bracket;
        return true;
    }
    if (c == '$' && held_digits_only(f)) {
        f.now = step::text;
        return true;
    }
    if (is_parameter(c) || is_intermediate(c)) {
        hold(f, c);
        return true;
    }
    if (is_final(c)) {
        end_control(f, c, out);
        return true;
    }
    f.now = step::text;  // broken off by a key or a character: dropped
    return false;
}

bool in_shift(report_filter& f, unsigned char c, sink& out) {
    if (is_parameter(c)) {
        hold(f, c);
        return true;
    }
    f.now = step::text;
    if (!is_final(c)) return false;
    put_key(f, c, out);
    return true;
}

// Alt with a letter the line uses ("ESC b"); false for any other byte.
bool alt_key(report_filter& f, unsigned char c, sink& out) {
    if (!f.keys_whole || f.pasting || c == esc) return false;
    const char pair[2] = {static_cast<char>(esc), static_cast<char>(c)};
    line_key key = key_of_sequence(pair, 2);
    if (key == line_key::none) return false;
    f.now = step::text;
    out.put(esc);
    out.put(key_byte(key));
    return true;
}

void take_byte(report_filter& f, unsigned char c, sink& out);

// A string that proves no terminal's (too long, cut short, or paused) was
// typed: its introducer was an Alt key, which goes, and with `keys_whole`
// its bytes are keys.
void type_string(report_filter& f, sink& out) {
    f.now = step::text;
    f.utf8_c1_lead = false;
    size_t n = f.string_len < longest_string ? f.string_len : longest_string;
    f.string_len = 0;
    if (!f.keys_whole || f.pasting) return;
    char typed[longest_string];  // the bytes may begin another string
    std::memcpy(typed, f.string_bytes, n);
    for (size_t k = 0; k < n; ++k) take_byte(f, static_cast<unsigned char>(typed[k]), out);
}

// What an Escape after a string's bytes starts when it is no ST.
bool escape_after_string(report_filter& f, unsigned char c, sink& out) {
    f.now = step::escape;
    f.alt = false;
    return alt_key(f, c, out) || after_escape(f, c);
}

// A string runs to BEL or ST.  A terminal ends its strings so; with
// `keys_whole`, ESC and another byte show it typed.  Without, they end it
// and start what they start.
bool in_string(report_filter& f, unsigned char c, sink& out) {
    if (f.now == step::string_escape) {
        f.now = step::text;
        if (c == '\\') return true;
        type_string(f, out);
        return escape_after_string(f, c, out);
    }
    if (c == bel || c == cancel || c == substitute) {
        f.now = step::text;
        return true;
    }
    if (c == esc) {
        f.now = step::string_escape;
        return true;
    }
    if (f.string_len == longest_string) {
        type_string(f, out);
        return false;
    }
    f.string_bytes[f.string_len++] = static_cast<char>(c);
    return true;
}

// An 8-bit introducer starts what its ESC form starts; any other C1
// control goes alone.
void start_c1(report_filter& f, unsigned char c1) {
    f.now = step::text;
    ++f.begun;
    if (c1 == 0x9B || c1 == 0x8E || c1 == 0x8F || c1 == 0x90 || c1 == 0x98 ||
        (c1 >= 0x9D && c1 <= 0x9F)) {
        after_escape(f, static_cast<unsigned char>(c1 - 0x40));
    }
}

// A byte that starts a character in a double-byte charset, and the C1
// control it is there, or 0.
unsigned char c1_at_start(const report_filter& f, unsigned char c) {
    if (f.pasting || c < 0x80 || c > 0x9F) return 0;
    return f.charset == typed_charset::single_byte || c == 0x80 ? c : 0;
}

// Follows where characters start, so that a byte inside one is never
// taken for a control.
void track_character(report_filter& f, unsigned char c) {
    if (f.lead_len == sizeof f.lead) f.lead_len = 0;
    f.lead[f.lead_len++] = c;
    for (size_t n; f.lead_len > 0 && (n = typed_char_length(f.charset, f.lead, f.lead_len)) > 0;) {
        std::memmove(f.lead, f.lead + n, f.lead_len - n);
        f.lead_len -= n;
    }
}

// In UTF-8 a C1 control is 0xC2 and a byte 0x80 to 0x9F: the 0xC2 waits
// for the next byte.
void take_text(report_filter& f, unsigned char c, sink& out) {
    if (f.utf8_c1_lead) {
        f.utf8_c1_lead = false;
        if (c >= 0x80 && c <= 0x9F) {
            start_c1(f, c);
            return;
        }
        out.put(0xC2);
        if ((c & 0xC0) == 0x80) {
            out.put(c);
            return;
        }
    }
    if (c == esc) {  // never inside a character
        ++f.begun;
        f.lead_len = 0;
        f.alt = false;
        f.now = step::escape;
        return;
    }
    if (f.charset == typed_charset::utf8) {
        if (c == 0xC2 && !f.pasting) {
            f.utf8_c1_lead = true;
        } else {
            out.put(c);
        }
        return;
    }
    unsigned char c1 = f.lead_len == 0 ? c1_at_start(f, c) : 0;
    if (c1 != 0) {
        start_c1(f, c1);
        return;
    }
    if (f.charset != typed_charset::single_byte) track_character(f, c);
    out.put(c);
}

// ST in its 8-bit form ends a string too.
bool string_ends_8_bit(report_filter& f, unsigned char c) {
    if (f.charset == typed_charset::single_byte) return c == 0x9C;
    if (f.charset != typed_charset::utf8) return false;
    bool after_c2 = f.utf8_c1_lead;
    f.utf8_c1_lead = c == 0xC2;
    return after_c2 && c == 0x9C;
}

void take_byte(report_filter& f, unsigned char c, sink& out) {
    bool taken = true;
    switch (f.now) {
        case step::text:
            take_text(f, c, out);
            return;
        case step::escape:
            taken = alt_key(f, c, out) || after_escape(f, c);
            break;
        case step::control:
            taken = in_control(f, c, out);
            f.alt = f.alt && f.now != step::text;
            break;
        case step::bracket:
            f.now = step::text;
            taken = is_final(c);
            break;
        case step::shift:
            taken = in_shift(f, c, out);
            f.alt = false;
            break;
        case step::string:
        case step::string_escape:
            if (string_ends_8_bit(f, c)) {
                f.now = step::text;
                return;
            }
            taken = in_string(f, c, out);
            if (f.now != step::string) f.utf8_c1_lead = false;
            break;
        case step::mouse:
            f.now = --f.mouse_left > 0 ? step::mouse : step::text;
            return;
        case step::alt_char:
            taken = in_alt_char(f, c);
            break;
    }
    if (!taken) take_text(f, c, out);
}

}  // namespace

size_t take_reports(report_filter& f, const char* in, size_t n, char* out) {
    sink typed{out};
    for (size_t i = 0; i < n; ++i) take_byte(f, static_cast<unsigned char>(in[i]), typed);
    return typed.len;
}

unfinished sequence_unfinished(const report_filter& f) {
    switch (f.now) {
        case step::text:
            return unfinished::none;
        case step::string:
        case step::string_escape:
            return unfinished::string;
        default:
            return unfinished::key;
    }
}

size_t sequence_timed_out(report_filter& f, char* out) {
    sink typed{out};
    if (f.now == step::string || f.now == step::string_escape) {
        bool escape_after = f.now == step::string_escape;
        type_string(f, typed);
        if (escape_after) f.now = step::escape;
    }
    bool escape_alone = f.now == step::escape;
    f.now = step::text;
    f.alt = false;
    f.lead_len = 0;
    if (escape_alone && f.keys_whole && !f.pasting) {
        typed.put(esc);
        typed.put(key_byte(line_key::escape));
    }
    return typed.len;
}
