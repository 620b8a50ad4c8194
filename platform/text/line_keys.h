#pragma once

#include <cstddef>

// The keys of a typed line and what each does.  A terminal sends a key as
// one control byte or as a sequence that begins with ESC; the sequence is
// named here once, whatever terminal sent it, and every key is turned into
// one named action that the line model applies.

// The terminal's editing keys (its c_cc entries; 0 for none).  Ctrl-H
// erases too.
struct edit_keys {
    unsigned char erase;
    unsigned char kill;
    unsigned char end;  // end of file
    unsigned char word_erase;
};

// The keys that come as a sequence (Esc alone among them).
enum class line_key {
    none,  // a sequence the line does not use: ignored whole
    up,
    down,
    left,
    right,
    ctrl_left,
    ctrl_right,
    home,
    end,
    insert,
    del,
    page_up,
    page_down,
    f7,
    f8,
    alt_b,
    alt_f,
    alt_d,
    alt_backspace,
    escape,
};

enum class line_action {
    none,
    char_left,
    char_right,
    word_left,
    word_right,
    home,
    end,
    delete_char,          // the character under the cursor
    delete_or_end_input,  // as delete_char; on an empty line the input ends
    backspace,            // the character before the cursor
    kill_to_end,
    kill_to_start,
    kill_word_back,
    kill_word_forward,
    yank,  // puts back what the last kill took
    transpose,
    toggle_overwrite,
    clear_line,
    history_prev,
    history_next,
    history_first,
    history_last,
    search_back,       // by a piece of text, typed after the key
    history_list,      // the lines typed before, shown below the line
    history_by_start,  // the next older line that begins as the line does up to the cursor
    cancel,            // leaves a search as it was before it
    redraw,
    enter,
};

// The key a whole sequence of `n` bytes (ESC and what follows it) names:
// xterm's and the VT220's CSI and SS3 keys, their modified forms ("ESC [ 1 ;
// 5 D" is Ctrl-Left), rxvt's ("ESC O d", "ESC [ 3 $"), the Linux console's,
// Alt with a letter ("ESC b"), with Backspace ("ESC DEL", "ESC Ctrl-H") or
// with an arrow ("ESC ESC [ D").
line_key key_of_sequence(const char* sequence, size_t n);

line_action action_of_key(line_key key);

// The action of a control byte (C0 or DEL): the terminal's own editing keys
// first (Ctrl-H erases too), then the keys readline users press.  Tab is
// typed text (none); so is every byte that is no control.
line_action action_of_control(unsigned char c, const edit_keys& keys);

// A key taken whole out of the typed bytes, kept in its place among them:
// `key_mark` (ESC, which never comes as typed text) and the key's byte.
const char key_mark = '\x1b';
unsigned char key_byte(line_key key);
line_key key_of_byte(unsigned char c);  // none for a byte that marks no key
