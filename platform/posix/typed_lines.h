#pragma once

// The bytes typed at a terminal that the program has in its own modes:
// read as they come, the terminal's answers and the sequences of its keys
// taken out, and held in order until the line editor takes them.  No wait
// outlasts an answer the terminal owes; a stop that waited for it is
// carried out once it has come.
//
// Every line is then edited and drawn by the program's line editor, with
// the terminal's own editing keys first, the keys readline users press,
// the history of the lines typed in this run, and by the characters of
// its charset.  A line is edited
// and echoed when the dialogue reads it: lines typed ahead or pasted show
// in order, each after the prompt that takes it.

#include <cstddef>

#include "platform/text/line_typing.h"
#include "platform/text/terminal_reports.h"
#include "platform/posix/terminal_io.h"

// The typed bytes held for the line editor; part of the terminal's state.
struct terminal_input {
    report_filter answers;
    int first_column = 0;  // the first position report's column; 0 until one came
    char held[8192];
    size_t held_len = 0;
    bool ended = false;
    // The steady clock's time by which a sequence begun must have ended
    // (see `sequence_unfinished`); 0 when none is under way.
    long long sequence_deadline_ms = 0;
    // The steady clock's time until which the terminal owes the answer to
    // the question asked at the start.
    long long cursor_report_deadline_ms = 0;
};

// How long a sequence cut at the end of a read waits for its rest.  A key's
// sequence (ESC alone among them) waits half a second, as readline waits:
// a slow link or a loaded machine that splits an arrow's bytes almost
// always delivers the rest well within it, and a person who pressed Esc
// sees the line cleared half a second later.  A string waits only while
// its bytes keep coming: a terminal sends one in a single write, so a
// pause of 50 ms in it means a person pressed Alt-] (or Alt-P, Alt-X,
// Alt-^, Alt-_), and the next key, which no person types that fast, is
// already a key again.
constexpr int key_sequence_wait_ms = 500;
constexpr int string_pause_ms = 50;

enum class intake { taken, timed_out, ended };

// Waits up to `timeout_ms` (-1: as long as it takes) for typed bytes and
// takes what came.  timed_out also when a signal cut the wait short.  A
// sequence left unfinished past its time is taken as the keys it was.
intake take_typed_input(terminal_input& input, const terminal_device& device, int timeout_ms);

// Takes what the terminal has already sent, without waiting.
void take_keys_at_hand(terminal_input& input);

// Before the program takes over: takes the lines typed ahead that the
// terminal's own line editing has finished already.  Where that editing
// erased a byte of a double-byte character, the lead byte it left before
// the line's end is dropped.
void take_lines_edited_already(terminal_input& input, bool double_byte);

// The typed bytes held are `held`, in order; the first `n` are used.
void use_held_keys(terminal_input& input, size_t n);

// Waits for the answer the terminal still owes, up to its time, and takes
// it out of the input; the keys that come with it are held as any others.
void take_pending_report(terminal_input& input);

// The line being edited and what the screen's last line shows; part of
// the terminal's state.
struct typed_lines {
    bool on = false;
    edit_keys keys{};
    line_typing typing;   // the line, its history and its layout on the screen
    screen_bytes screen;  // what one read of keys draws, for one write
    size_t done_len = 0;  // a whole line is in the editor, handed on up to `handed`
    size_t handed = 0;
    bool over = false;
    // The screen's last line: the prompt as written, and as the terminal
    // gets it with the line typed after it, for drawing them again.
    char prompt[256];
    size_t prompt_len = 0;
    char prompt_shown[1024];
    char line_shown[16384];
    size_t line_shown_len = 0;
    char to_end[64];  // from the cursor to the line's end
    size_t to_end_len = 0;
    long prompt_rows = 0;  // the prompt's rows above the one the line starts on
};

struct terminal_state;

void start_own_editing(typed_lines& lines, const edit_keys& keys, typed_charset charset);

// The dialogue's GBK text on its way to the screen: what follows its last
// line break is the prompt that the next typed line follows.
void note_shown(typed_lines& lines, const char* gbk, size_t n);

// One typed line (ended by "\n", or by End of file inside it), or as much
// of it as fits in `cap`; 0 once the input has ended.
size_t read_typed_line(terminal_state& t, char* buf, size_t cap);

// Keys typed that the dialogue has not read.
bool typed_keys_waiting(terminal_state& t);
