#pragma once

// The signals a test starts the program with.

// In a child between fork and exec: every signal back to its default
// action and none blocked, whatever whoever runs the tests left (a
// background job ignores SIGINT and SIGQUIT, nohup SIGHUP), so that the
// program starts as it would from a shell at a terminal.  Then the
// `count` signals at `ignored`, which the test asks for, are ignored.
// Only calls that are safe after fork.
void start_with_default_signals(const int* ignored = nullptr, int count = 0);
