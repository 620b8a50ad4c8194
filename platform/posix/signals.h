#pragma once

// The signals that end the program (SIGHUP, SIGTERM, SIGINT, SIGQUIT) are
// kept blocked at all times but while the program waits for input.  They
// are acted on there, where the program is between two steps of its
// dialogue and no record is half changed: the terminal is put back, the
// last words registered with `on_ending` are said, and the signal's own
// default action ends the program.  The handler itself only notes the
// signal.

// Installs the handlers and blocks the signals.  A signal that was ignored
// when the program started (nohup, a background job) stays ignored.
void catch_ending_signals();

enum class wait_result { ready, timed_out, interrupted };

// Waits until `fd` has input, letting the ending signals in meanwhile, for
// at most `timeout_ms` milliseconds (-1: as long as it takes).  An ending
// signal that arrives is acted on here and never returns.  `interrupted`
// tells of another signal (a stop and continue); the caller waits again.
wait_result wait_for_input(int fd, int timeout_ms);

// Acts on an ending signal already delivered or still pending.  Called
// where the input has ended.  A hang-up ends the input at once, but its
// SIGHUP goes first to the session's leader (the shell), and reaches the
// program only when that passes it on or ends: the terminal `tty` (-1: the
// input is no terminal) found hung up counts as its SIGHUP.
void end_if_signalled(int tty);

// Says the last words registered with `on_ending` now, once, for an end
// that comes without a signal: the end of the input typed at a terminal.
void say_last_words();
