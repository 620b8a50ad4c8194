#include "width_question.h"

#include "terminal_input.h"
#include "terminal_io.h"
#include "terminal_modes.h"

#include <unistd.h>

#include <chrono>

namespace {

// The question waits this long before the dialogue starts without its
// answer; the answer is owed this long, and a slower one is lost.
constexpr long long question_wait_ms = 200;
constexpr long long answer_owed_ms = 1000;

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The piece was drawn in column 1; where the cursor went tells its width.
// It counts from the next output on.
void note_column(int column) { device.pad_columns = column - 1 != 2; }

}  // namespace

void ask_box_piece_width() {
    on_first_column(note_column);
    settle_before_restore(settle_answer);
    mark_question_drawn(true);
    long long asked = now_ms();
    expect_answer(asked + answer_owed_ms);  // from before the terminal can answer
    const char ask[] = "\r\xE2\x94\x80\x1b[6n";
    write_all(STDOUT_FILENO, ask, sizeof ask - 1);
    // Room for one more chunk of keys.
    while (!terminal_answers().answered && !typing_ended() && held_key_room() >= 1024) {
        long long left = asked + question_wait_ms - now_ms();
        if (left <= 0) break;
        take_typed_input(static_cast<int>(left));
    }
    const char piece_erased[] = "\r\x1b[K";
    write_all(STDOUT_FILENO, piece_erased, sizeof piece_erased - 1);
    mark_question_drawn(false);
}
