#pragma once

// What the Windows platform files share: <windows.h> without what they do
// not use, and the one way bytes reach a file or a redirected stream.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>

// Writes all `n` bytes in blocks, with CR LF line ends when `text` asks
// for them.  Returns false when the handle refuses them.
bool write_content(HANDLE h, const char* bytes, size_t n, bool text);

// A file name in the ANSI code page as the wide name the file calls take.
bool widen(const char* name, wchar_t* out, int cap);

// Rights for the user the program runs as and for no one else, the
// folder's inheritable rights kept out; null when they cannot be made.
const SECURITY_ATTRIBUTES* owner_only_rights();
