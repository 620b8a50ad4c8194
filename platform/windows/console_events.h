#pragma once

// The console's ending events (Ctrl+C, Ctrl+Break, closing the window,
// logging off, shutting down), acted on only where the dialogue reads or
// writes, between two of its steps, where no record is half changed.

#include "platform/windows/win32.h"

// Installs the handler.  `put_back` gives the console back as it was
// found; it runs before the last words registered with `on_ending`.
void catch_console_events(void (*put_back)());

// Around each read of the dialogue: an event is let in meanwhile.  Once
// one has come, the dialogue takes no further step.
void begin_waiting();
void end_waiting();

// Around each write of the dialogue, as around a read.  False (and no
// write) for the handle that the dialogue was writing to when an event
// came: it took nothing then, and the ending writes nothing more to it.
bool begin_writing(HANDLE h);
void end_writing();
