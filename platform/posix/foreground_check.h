#pragma once

// The foreground check of every step of the dialogue at a terminal: behind
// the shell, the program is stopped by `stop_signal` (SIGTTIN before a
// read, SIGTTOU before a write), as the terminal stops a background job,
// and goes on once it is in front again, continued with its modes, colours
// and line.  Nothing is polled.  Where the signal is blocked or ignored it
// goes on.
void wait_until_in_front(int stop_signal);
