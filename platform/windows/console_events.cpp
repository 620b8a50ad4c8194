#include "platform/windows/console_events.h"

#include "platform/platform.h"

namespace {

// The events come on a thread of their own.  The dialogue holds `busy` at
// all times but while it reads or writes; the handler, once it has it,
// keeps it until the process has ended.  A critical section is not fair:
// input that is always ready would let the dialogue take it back before
// the handler wakes.  So the handler says first that it waits, and the
// dialogue, seeing that, takes no further step.
struct ending_state {
    CRITICAL_SECTION busy;
    bool held = false;
    DWORD dialogue_thread = 0;
    volatile LONG requested = 0;  // an event waits for `busy`
    // The handle the dialogue was writing to when the event came: a pipe
    // nobody reads, a console whose output is paused.
    HANDLE writing = nullptr;
    HANDLE given_up = nullptr;
    void (*put_back)() = nullptr;
    void (*last_words)() = nullptr;
};

ending_state ending;

// The handler's own writes, on its thread, leave `busy` alone.
bool on_dialogue_thread() { return ending.held && GetCurrentThreadId() == ending.dialogue_thread; }

bool is_ending_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            return true;
        default:
            return false;
    }
}

// A program ended by the console must not leave it green, nor lose what
// was typed.  The default handler that comes next ends the program as the
// event does.
BOOL WINAPI on_console_event(DWORD event) {
    if (!is_ending_event(event)) return FALSE;
    InterlockedExchange(&ending.requested, 1);
    EnterCriticalSection(&ending.busy);
    ending.given_up = ending.writing;
    if (ending.put_back) ending.put_back();
    void (*last_words)() = ending.last_words;
    ending.last_words = nullptr;
    if (last_words) last_words();
    return FALSE;
}

}  // namespace

void catch_console_events(void (*put_back)()) {
    ending.put_back = put_back;
    InitializeCriticalSection(&ending.busy);
    EnterCriticalSection(&ending.busy);
    ending.dialogue_thread = GetCurrentThreadId();
    ending.held = true;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void on_ending(void (*last_words)()) { ending.last_words = last_words; }

void begin_waiting() {
    if (on_dialogue_thread()) LeaveCriticalSection(&ending.busy);
}

void end_waiting() {
    if (!on_dialogue_thread()) return;
    while (InterlockedCompareExchange(&ending.requested, 0, 0) != 0) Sleep(INFINITE);
    EnterCriticalSection(&ending.busy);
}

bool begin_writing(HANDLE h) {
    if (h == ending.given_up) return false;
    if (on_dialogue_thread()) ending.writing = h;
    begin_waiting();
    return true;
}

void end_writing() {
    end_waiting();
    if (on_dialogue_thread()) ending.writing = nullptr;
}
