#pragma once

#include <cstddef>

#include "platform/text/line_keys.h"
#include "platform/text/typed_chars.h"

// What a terminal sends that is no typed text, taken out of the typed
// bytes wherever it comes, whole, also when cut over two reads.
//
// Its answers: where the cursor is ("ESC [ row ; column R"), and from a
// terminal that misread the question, a row alone or another device
// report ("ESC [ ? 1 ; 2 c", "ESC [ > 1 ; 2 c", "ESC [ 0 n").  The
// sequences its keys send: control sequences (ESC [, parameters 0x30 to
// 0x3F, intermediates 0x20 to 0x2F, a final byte 0x40 to 0x7E), rxvt's
// shifted keys ending in '$', the Linux console's F1 to F5 ("ESC [ [ A"),
// the single shifts ("ESC O P", "ESC N x").  Strings (OSC, DCS, SOS, PM,
// APC) up to BEL or ST, or at most `longest_string` bytes; mouse reports
// (X10's "ESC [ M" and three bytes, SGR's "ESC [ < b ; x ; y M").  The
// 8-bit forms of the introducers: U+0080 to U+009F in UTF-8, the bytes
// 0x80 to 0x9F in a single-byte charset, and in the double-byte charsets
// the one such byte that cannot start a character there, 0x80.  An
// Escape key alone goes, and Escape before a key (Alt) leaves the key;
// with `keys_whole` an Alt key the line does not use goes whole, and a
// string not ended as a terminal ends one was typed (see
// `sequence_timed_out`).
// The marks around a paste go and the pasted text stays; in it the 8-bit
// forms are pasted text, not controls.

// Strings longer than this are no answer the program waits for: the rest
// is typed, so that no broken string swallows what a person types.
constexpr size_t longest_string = 512;

struct report_filter {
    typed_charset charset = typed_charset::utf8;
    bool keys_whole = false;  // the keys a typed line uses come out as key marks
    int column = 0;           // the column of the first position report, 0 before one
    bool answered = false;    // some report has come
    unsigned long begun = 0;  // sequences begun so far
    // What is under way; the rest is the filter's own.
    enum class step {
        text,
        escape,
        control,
        bracket,
        shift,
        string,
        string_escape,
        mouse,
        alt_char
    };
    step now = step::text;
    char held[32];  // the control sequence begun, from "ESC [" on
    size_t held_len = 0;
    bool overlong = false;              // more of it came than `held` keeps
    size_t string_len = 0;              // the bytes of the string so far
    char string_bytes[longest_string];  // kept with `keys_whole`: typed if it proves a key press
    int mouse_left = 0;                 // the bytes of an X10 mouse report still to come
    bool pasting = false;               // between the marks of a paste
    unsigned char lead[4];              // the character begun, to tell where the next starts
    size_t lead_len = 0;
    bool utf8_c1_lead = false;  // a 0xC2 held back: the next byte may make a C1 control
    bool alt = false;           // an Escape came before the sequence under way
};

// With `keys_whole`, a key that a typed line uses (see `key_of_sequence`)
// comes out of its sequence as its mark (see `key_byte`).  No other ESC
// ever comes out, so a mark is never taken for text.  Keys in a paste are
// pasted text and go.

// Copies the typed bytes among the `n` at `in` to `out` (room for `n` + 1,
// and `longest_string` more with `keys_whole`) and returns how many.  A sequence begun at the end
// of the bytes is held until the next call ends it.
size_t take_reports(report_filter& filter, const char* in, size_t n, char* out);

// A sequence begun and not ended when a read's bytes ran out.  A terminal
// sends its answers and each key's sequence in one write, so what is left
// was cut by the way the bytes came (a slow link, a loaded machine) or is
// a key a person pressed (Escape, Alt-[, Alt-]).  A key's sequence waits
// for its rest; a string goes on only while its bytes keep coming.
enum class unfinished { none, key, string };
unfinished sequence_unfinished(const report_filter& filter);

// No more came in the time the unfinished sequence may take: it was keys a
// person pressed.  With `keys_whole`, an Escape alone is the Escape key,
// a string's introducer is an Alt key (ignored) and its bytes are typed,
// the rest of a key's sequence (Alt-[, Alt-O, Alt-N) goes whole.  Writes
// the keys to `out` (room for `longest_string` + 2) and returns how many
// bytes.
size_t sequence_timed_out(report_filter& filter, char* out);
