#pragma once

// The signals that end the program (SIGHUP, SIGTERM, SIGINT, SIGQUIT) are
// kept blocked but while the program waits for its input or output, and
// while it reads or writes them.  Every record is whole there: the
// dialogue reads between two of its steps, and the console writes only
// when it flushes before a read, at a clear or an error, or when its
// buffer fills, which only the listings and the menu do, and they change
// nothing.  A signal is acted on at the first such point: the terminal is
// put back, the exit message registered with `on_ending` (the emergency
// copy and its words) is said, and the signal's own default action ends
// the program.  The handler itself only notes the signal.

#include <sys/types.h>

#include <cstddef>

// Installs the handlers and blocks the signals.  A signal that was ignored
// when the program started (nohup, a background job) stays ignored.
// SIGPIPE and SIGXFSZ are ignored: a reader gone away or a file grown past
// the size limit fails the write, which the program tells and survives.
// On the way out, the terminal's owner is asked once to put it back
// (`put_back`, told whether standard output takes nothing any more)
// before the exit message.
void catch_ending_signals(void (*put_back)(bool output_stuck));

enum class wait_result { ready, timed_out, interrupted };

// Waits until `fd` has input, letting the ending signals in meanwhile, for
// at most `timeout_ms` milliseconds (-1: as long as it takes).  An ending
// signal that arrived by the time a wait that found no input is over is
// acted on here and never returns; after `ready` the caller reads with
// `read_dialogue`, which acts on one.  `interrupted` tells of another
// signal (a stop and continue); the caller waits again.
wait_result wait_for_input(int fd, int timeout_ms);

// Reads standard input that the wait found ready, as read(2) does.  A
// program stopped in the read (a background job, which the terminal stops
// when it reads) and then ended (kill %1: SIGTERM, then SIGCONT) acts on
// the signal as soon as it runs again.
ssize_t read_dialogue(int fd, void* buf, size_t cap);

// Writes some of `n` bytes to standard output or error, as write(2) does
// (for `write_fully_with`).  It waits while the output takes nothing (a
// full pipe nobody reads, a terminal stopped by Ctrl-S), letting the
// ending signals in, and lets them in while it writes.  One that comes
// while the output takes nothing is acted on at once; one that comes
// while a piece goes out is acted on before the next piece, or at the next
// wait for input.  Ended between two pieces of the console's output, the
// program writes no more of it: its last line may stay unfinished.  While
// the program ends, a write waits at most a tenth of a second for an
// output, and nothing more goes to one that takes nothing.
ssize_t write_dialogue(int fd, const void* p, size_t n);

// Standard output or error (`output`) is the terminal the program opened
// again itself, non-blocking, as `own`: written through that.
void write_terminal_through(int output, int own);

// Waits for the next signal of any kind, the ending signals let in; one
// of them is acted on here.
void wait_for_a_signal();

// Acts on an ending signal already delivered or still pending.  Called
// where the input has ended.  A hang-up ends the input at once, but its
// SIGHUP goes first to the session's leader (the shell), and reaches the
// program only when that passes it on or ends: the terminal `tty` (-1: the
// input is no terminal) found hung up counts as its SIGHUP.
void end_if_signalled(int tty);

// Says the exit message registered with `on_ending` now, once, for an end
// that comes without a signal: the end of the input typed at a terminal.
void say_exit_message();
