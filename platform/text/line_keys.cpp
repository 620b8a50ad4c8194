/*
 * Maps terminal input to editing actions in two steps. `key_of_sequence` reads an escape sequence
 * (CSI "ESC [", SS3 "ESC O", or an ESC prefix for Alt) into a `line_key`, and `action_of_key` or
 * `action_of_control` then turns a key or a control byte into a `line_action`. `key_byte` and
 * `key_of_byte` carry a `line_key` as one byte from '@' on, so a key can travel in the same byte
 * stream as text and control bytes; both rely on the numbering of `line_key`.
 */
#include "platform/text/line_keys.h"

namespace {

const char esc = '\x1b';

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A key's modifier as xterm sends it: 1 plus the sum of Shift 1, Alt 2,
// Ctrl 4.  Alt or Ctrl turn an arrow into a move by words.
bool moves_by_words(int modifier) { return modifier > 1 && ((modifier - 1) & 6) != 0; }

line_key arrow(char final, int modifier) {
    // The modifier minus 1 holds the Shift, Alt and Ctrl bits, and `& 6` keeps Alt and Ctrl. "ESC
    // [ 1 ; 5 C" has modifier 5, bits 4, so it is Ctrl-Right; modifier 2 is Shift alone and stays
    // a plain move. A missing modifier (0) and 1 never move by words.
    bool words = moves_by_words(modifier);
    switch (final) {
        // Up and down ignore modifiers; only left and right change with them.
        case 'A':
            return line_key::up;
        case 'B':
            return line_key::down;
        case 'C':
            return words ? line_key::ctrl_right : line_key::right;
        case 'D':
            return words ? line_key::ctrl_left : line_key::left;
        case 'H':
            return line_key::home;
        case 'F':
            return line_key::end;
        default:
            return line_key::none;
    }
}

// "ESC [ n ~" and rxvt's "$", "^" and "@" endings (Shift, Ctrl, both).
line_key numbered(int number) {
    switch (number) {
        case 1:
        case 7:
            return line_key::home;
        case 2:
            return line_key::insert;
        case 3:
            return line_key::del;
        case 4:
        case 8:
            return line_key::end;
        case 5:
            return line_key::page_up;
        case 6:
            return line_key::page_down;
        case 18:
            return line_key::f7;
        case 19:
            return line_key::f8;
        default:
            return line_key::none;
    }
}

// Up to two numbers parted by ';' and the final byte; false for any other
// form (intermediates, private markers, more numbers).
bool split_parameters(const char* p, size_t n, int number[2], char& final) {
    // Every byte but the last must be a digit or the single ';'. Each number is capped at 999, so
    // a long run of digits returns false instead of overflowing. "15;5~" gives 15 and 5 with '~';
    // "1;5;2C" fails at the second ';'; an empty number stays 0.
    number[0] = number[1] = 0;
    int at = 0;
    for (size_t k = 0; k + 1 < n; ++k) {
        if (is_digit(p[k])) {
            number[at] = number[at] * 10 + (p[k] - '0');
            if (number[at] > 999) return false;
        } else if (p[k] == ';' && at == 0) {
            at = 1;
        } else {
            return false;
        }
    }
    // The final byte is taken as it is; the callers decide whether it means anything.
    final = n == 0 ? '\0' : p[n - 1];
    return n > 0;
}

line_key csi_key(const char* p, size_t n) {
    // "ESC [ [ A" to "ESC [ [ E", the Linux console's F1 to F5, are read and then dropped as no
    // key.
    if (n == 2 && p[0] == '[' && p[1] >= 'A' && p[1] <= 'E') return line_key::none;  // F1-F5
    if (n == 1 && (p[0] == 'c' || p[0] == 'd')) {  // rxvt's Shift-Right and Shift-Left
        return p[0] == 'c' ? line_key::right : line_key::left;
    }
    int number[2];
    char final;
    if (!split_parameters(p, n, number, final)) return line_key::none;
    // A modifier on a numbered key is ignored: "ESC [ 3 ; 5 ~" is still Delete.
    if (final == '~' || final == '$' || final == '^' || final == '@') return numbered(number[0]);
    // So "ESC [ C" and "ESC [ 1 ; 5 C" reach `arrow`, while "ESC [ 2 C" gives no key.
    if (number[0] > 1) return line_key::none;  // only "1 ; modifier" comes before a letter
    return arrow(final, number[1]);
}

line_key ss3_key(const char* p, size_t n) {
    if (n == 1) {
        switch (p[0]) {
            case 'a':
                return line_key::up;  // rxvt's Ctrl-Up and Ctrl-Down
            case 'b':
                return line_key::down;
            case 'c':
                return line_key::ctrl_right;
            case 'd':
                return line_key::ctrl_left;
            default:
                // A single SS3 letter is an arrow, Home or End with no modifier: "ESC O A" is up
                // and "ESC O H" is Home.
                return arrow(p[0], 1);
        }
    }
    // Old xterms: "ESC O 5 D".
    if (n == 2 && is_digit(p[0])) return arrow(p[1], p[0] - '0');
    // Any longer SS3 body is no key.
    return line_key::none;
}

line_key with_alt(line_key key) {
    // With an extra ESC in front, left and right become word moves; other keys pass through
    // unchanged.
    if (key == line_key::left) return line_key::ctrl_left;
    if (key == line_key::right) return line_key::ctrl_right;
    return key;
}

}  // namespace

line_key key_of_sequence(const char* s, size_t n) {
    if (n == 0 || s[0] != esc) return line_key::none;
    if (n == 1) return line_key::escape;
    // Both CSI and SS3 need a body; a bare "ESC [" or "ESC O" falls through to the two-byte checks
    // and gives no key.
    if (s[1] == '[' && n > 2) return csi_key(s + 2, n - 2);
    if (s[1] == 'O' && n > 2) return ss3_key(s + 2, n - 2);
    // One ESC is stripped per call, so "ESC ESC [ D" becomes Ctrl-Left, and "ESC ESC" comes back
    // as escape.
    if (s[1] == esc) return with_alt(key_of_sequence(s + 1, n - 1));
    // Apart from the cases above, only two-byte Alt forms such as "ESC b" are keys.
    if (n != 2) return line_key::none;
    switch (s[1]) {
        case 'b':
        case 'B':
            return line_key::alt_b;
        case 'f':
        case 'F':
            return line_key::alt_f;
        case 'd':
        case 'D':
            return line_key::alt_d;
        // Alt-Backspace arrives as ESC followed by DEL or BS, whichever Backspace sends.
        case '\x7f':
        case '\x08':
            return line_key::alt_backspace;
        default:
            return line_key::none;
    }
}

line_action action_of_key(line_key key) {
    switch (key) {
        case line_key::up:
            return line_action::history_prev;
        case line_key::down:
            return line_action::history_next;
        case line_key::left:
            return line_action::char_left;
        case line_key::right:
            return line_action::char_right;
        case line_key::ctrl_left:
        case line_key::alt_b:
            return line_action::word_left;
        case line_key::ctrl_right:
        case line_key::alt_f:
            return line_action::word_right;
        case line_key::home:
            return line_action::home;
        case line_key::end:
            return line_action::end;
        case line_key::insert:
            return line_action::toggle_overwrite;
        case line_key::del:
            return line_action::delete_char;
        case line_key::page_up:
            return line_action::history_first;
        case line_key::page_down:
            return line_action::history_last;
        case line_key::f7:
            return line_action::history_list;
        case line_key::f8:
            return line_action::history_by_start;
        case line_key::alt_d:
            return line_action::kill_word_forward;
        case line_key::alt_backspace:
            return line_action::kill_word_back;
        case line_key::escape:
            return line_action::clear_line;
        case line_key::none:
            break;
    }
    // line_key::none and any value outside the cases above mean no action.
    return line_action::none;
}

namespace {

// Ctrl-@ to Ctrl-_, as readline users know them.
const line_action control_actions[32] = {
    line_action::none,                 // Ctrl-@
    line_action::home,                 // Ctrl-A
    line_action::char_left,            // Ctrl-B
    line_action::none,                 // Ctrl-C
    line_action::delete_or_end_input,  // Ctrl-D
    line_action::end,                  // Ctrl-E
    line_action::char_right,           // Ctrl-F
    line_action::cancel,               // Ctrl-G
    line_action::backspace,            // Ctrl-H
    line_action::none,                 // Tab: text
    line_action::enter,                // Ctrl-J
    line_action::kill_to_end,          // Ctrl-K
    line_action::redraw,               // Ctrl-L
    line_action::enter,                // Ctrl-M
    line_action::history_next,         // Ctrl-N
    line_action::none,                 // Ctrl-O
    line_action::history_prev,         // Ctrl-P
    line_action::none,                 // Ctrl-Q
    line_action::search_back,          // Ctrl-R
    line_action::none,                 // Ctrl-S
    line_action::transpose,            // Ctrl-T
    line_action::kill_to_start,        // Ctrl-U
    line_action::none,                 // Ctrl-V
    line_action::kill_word_back,       // Ctrl-W
    line_action::none,                 // Ctrl-X
    line_action::yank,                 // Ctrl-Y
    line_action::none,                 // Ctrl-Z
    line_action::clear_line,           // Esc
    line_action::none,                 // Ctrl-\ .
    line_action::none,                 // Ctrl-]
    line_action::none,                 // Ctrl-^
    line_action::none,                 // Ctrl-_
};

}  // namespace

line_action action_of_control(unsigned char c, const edit_keys& keys) {
    // The terminal's own editing keys come first and override the table, but only when set: a 0 in
    // `keys` matches nothing, so a typed NUL is never taken for an unset key.
    if (c != 0) {
        if (c == keys.erase) return line_action::backspace;
        if (c == keys.kill) return line_action::kill_to_start;
        if (c == keys.end) return line_action::delete_or_end_input;
        if (c == keys.word_erase) return line_action::kill_word_back;
    }
    // DEL is always Backspace, even when the erase key is something else.
    if (c == 0x7F) return line_action::backspace;
    // A C0 byte is looked up in the table; any byte from 0x80 on, and DEL's neighbours, have no
    // action.
    return c < 0x20 ? control_actions[c] : line_action::none;
}

// Past the bytes a C0 control, text or ESC can be: '@' and on.
unsigned char key_byte(line_key key) {
    // A key becomes '@' plus its value: value 1 becomes 'A'.
    return static_cast<unsigned char>('@' + static_cast<int>(key));
}

line_key key_of_byte(unsigned char c) {
    int k = c - '@';
    // Only values from 1 up to escape's value come back as keys; '@' itself, bytes below it and
    // bytes past the last key give none.
    if (k <= 0 || k > static_cast<int>(line_key::escape)) return line_key::none;
    return static_cast<line_key>(k);
}
