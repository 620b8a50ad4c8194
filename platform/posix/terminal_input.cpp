#include "terminal_input.h"

#include "../text/half_characters.h"
#include "signals.h"
#include "terminal_io.h"
#include "terminal_modes.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

void take(terminal_input& input, const char* chunk, size_t n) {
    input.held_len += take_reports(input.answers, chunk, n, input.held + input.held_len);
    if (input.answers.answered) answer_came();
    if (input.first_column == 0) input.first_column = input.answers.column;
}

// A byte the filter held back can come out with the next one: one more
// is kept free.
size_t chunk_room(const terminal_input& input, size_t cap) {
    size_t free = sizeof input.held - input.held_len;
    size_t room = free > 0 ? free - 1 : 0;
    return room < cap ? room : cap;
}

// Reads what the terminal has within `timeout_ms`, or its end; false when
// nothing came in that time.  Signals are left to the caller.
bool read_directly(terminal_input& input, int timeout_ms) {
    char chunk[1024];
    size_t room = chunk_room(input, sizeof chunk);
    if (room == 0) return false;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&p, 1, timeout_ms);
    if (ready <= 0) return false;
    ssize_t got = ::read(STDIN_FILENO, chunk, room);
    if (got < 0 && errno == EINTR) return false;
    if (got <= 0) {
        input.ended = true;
        return false;
    }
    take(input, chunk, static_cast<size_t>(got));
    return true;
}

// The wait is cut to the time the answer may still take.
int wait_limit(int timeout_ms) {
    int owed = answer_wait_ms();
    if (owed < 0) return timeout_ms;
    return timeout_ms < 0 || owed < timeout_ms ? owed : timeout_ms;
}

void stop_if_owed(terminal_input& input) {
    if (!take_owed_stop()) return;
    settle_answer(&input);
    std::raise(SIGTSTP);
}

}  // namespace

intake take_typed_input(terminal_input& input, const terminal_device& device, int timeout_ms) {
    for (;;) {
        if (input.ended) {
            end_if_signalled(STDIN_FILENO);  // a hang-up ends the program as its signal does
            return intake::ended;
        }
        if (chunk_room(input, 1) == 0) return intake::timed_out;  // what is held must be used first
        wait_until_in_front(SIGTTIN);
        int limit = wait_limit(timeout_ms);
        char chunk[1024];
        long got = read_stdin_within(device, chunk, chunk_room(input, sizeof chunk), limit);
        stop_if_owed(input);
        if (got > 0) {
            take(input, chunk, static_cast<size_t>(got));
            return intake::taken;
        }
        if (got == 0) {
            input.ended = true;
            return intake::ended;
        }
        // Nothing came: the answer's time is over, or a signal came.
        if (timeout_ms >= 0) return intake::timed_out;
    }
}

void take_keys_at_hand(terminal_input& input) {
    while (!input.ended && read_directly(input, 0)) {
    }
}

// In the terminal's line mode a read hands on one whole line.
void take_lines_edited_already(terminal_input& input, bool double_byte) {
    char line[1024];
    pollfd p{STDIN_FILENO, POLLIN, 0};
    while (chunk_room(input, sizeof line) == sizeof line && ::poll(&p, 1, 0) == 1 &&
           (p.revents & POLLIN) != 0) {
        ssize_t got = ::read(STDIN_FILENO, line, sizeof line);
        if (got <= 0) {
            input.ended = got == 0;  // End of file typed ahead
            return;
        }
        size_t n = static_cast<size_t>(got);
        if (double_byte) n = drop_half_characters(line, n, true);
        take(input, line, n);
    }
}

void use_held_keys(terminal_input& input, size_t n) {
    std::memmove(input.held, input.held + n, input.held_len - n);
    input.held_len -= n;
}

void settle_answer(void* state) {
    terminal_input& input = *static_cast<terminal_input*>(state);
    for (int left = answer_wait_ms(); left > 0 && !input.ended; left = answer_wait_ms()) {
        if (!read_directly(input, left) && chunk_room(input, 1) == 0) break;
    }
}
