#include "width_question.h"

#include "../text/line_editing.h"
#include "../text/terminal_reports.h"
#include "signals.h"
#include "terminal_io.h"
#include "terminal_modes.h"

#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// Typed bytes ready for the dialogue wait in `ready`.
struct width_question {
    bool asked = false;
    bool input_over = false;
    bool line_since_question = false;
    bool echo_owed = false;  // keys typed while the question was open are not shown yet
    report_filter reports;
    line_editor editor;
    edit_keys keys{};
    char ready[8192];
    size_t ready_len = 0;
};

width_question question;

const char piece_erased[] = "\r\x1b[K";

// The echo of keys the program edits itself.
void echo_typed(const char* bytes, size_t n) { write_all(STDOUT_FILENO, bytes, n); }

void echo_nothing(const char*, size_t) {}

void add_ready(const char* bytes, size_t n) {
    size_t room = sizeof question.ready - question.ready_len;
    if (n > room) n = room;  // not reached: the callers keep room for a chunk and a line
    std::memcpy(question.ready + question.ready_len, bytes, n);
    question.ready_len += n;
}

// Typed bytes, the terminal's answers taken out.  In the question's modes
// the program edits and echoes them itself; otherwise the terminal did.
void add_typed(const char* bytes, size_t n) {
    if (!in_quiet_mode()) {
        add_ready(bytes, n);
        return;
    }
    echo_function echo = question_drawn() ? echo_nothing : echo_typed;
    for (size_t i = 0; i < n && !question.input_over; ++i) {
        edit_result r = edit_byte(question.editor, static_cast<unsigned char>(bytes[i]), question.keys, echo);
        if (r == edit_result::input_end) question.input_over = true;
        if (r != edit_result::line_done) continue;
        add_ready(question.editor.line, question.editor.len);
        question.editor.len = 0;
        question.line_since_question = true;
    }
}

// The first position report tells how wide the terminal draws a box piece
// (the piece was drawn in column 1); it counts from the next output on.
void take_keys(const char* chunk, size_t n) {
    char typed[1024 + report_hold_limit];
    if (n > sizeof typed - report_hold_limit) n = sizeof typed - report_hold_limit;
    bool had_column = question.reports.column != 0;
    add_typed(typed, take_reports(question.reports, chunk, n, typed));
    if (!had_column && question.reports.column != 0 && device.utf8) {
        device.pad_columns = question.reports.column - 1 != 2;
    }
}

// At the end of the input what was held is typed text, and a line begun
// is handed on as the terminal would hand it on.
void end_of_typing() {
    char typed[report_hold_limit];
    add_typed(typed, release_held(question.reports, typed));
    if (in_quiet_mode()) {
        add_ready(question.editor.line, question.editor.len);
        question.editor.len = 0;
    }
    question.input_over = true;
}

// Reads what the terminal has now and takes it in.
void take_next_chunk() {
    char chunk[1024];
    size_t got = read_stdin(chunk, sizeof chunk);
    if (got == 0) {
        end_of_typing();
    } else {
        take_keys(chunk, got);
    }
}

// The question's modes last until the terminal has answered and no line
// begun in them is unfinished; a terminal that does not answer has them
// for the first line only.
void leave_quiet_mode_when_done() {
    if (question_drawn() || question.editor.len > 0) return;
    if (question.reports.answered || question.line_since_question || question.input_over) leave_quiet_mode();
}

size_t hand_ready(char* buf, size_t cap) {
    size_t n = question.ready_len < cap ? question.ready_len : cap;
    std::memcpy(buf, question.ready, n);
    std::memmove(question.ready, question.ready + n, question.ready_len - n);
    question.ready_len -= n;
    return n;
}

}  // namespace

// Keys typed meanwhile are edited and kept in order; an answer that comes
// later is taken whenever it comes.
void ask_box_piece_width() {
    if (!enter_quiet_mode()) return;
    question.asked = true;
    const termios& found = found_modes();
    question.keys = edit_keys{found.c_cc[VERASE], found.c_cc[VKILL], found.c_cc[VEOF]};
    mark_question_drawn(true);
    const char ask[] = "\r\xE2\x94\x80\x1b[6n";
    write_all(STDOUT_FILENO, ask, sizeof ask - 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // Room for one more chunk and a whole line.
    while (!question.reports.answered && !question.input_over &&
           question.ready_len + 1024 + report_hold_limit + sizeof question.editor.line <= sizeof question.ready) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        wait_result waited = wait_for_input(STDIN_FILENO, static_cast<int>(left.count()));
        if (waited == wait_result::interrupted) continue;
        if (waited == wait_result::timed_out) break;
        take_next_chunk();
    }
    write_all(STDOUT_FILENO, piece_erased, sizeof piece_erased - 1);
    mark_question_drawn(false);
    question.echo_owed = question.editor.len > 0;
    leave_quiet_mode_when_done();
}

bool question_asked() { return question.asked; }

size_t read_after_question(char* buf, size_t cap) {
    if (question.echo_owed) {
        echo_line(question.editor, echo_typed);
        question.echo_owed = false;
    }
    while (question.ready_len == 0 && !question.input_over) {
        take_next_chunk();
        leave_quiet_mode_when_done();
    }
    return hand_ready(buf, cap);
}

bool question_keys_held() { return question.ready_len > 0 || question.editor.len > 0; }
