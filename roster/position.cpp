#include "../app/console.h"
#include "engineer.h"
#include "operations.h"

int32_t read_position(const char* prompt) {
    int32_t number = -1;
    say(prompt, engineer_count);
    // A position out of range is read again without a word.
    while (number < 1 || number > engineer_count) {
        if (!read_int(number)) return 0;
    }
    return number;
}
