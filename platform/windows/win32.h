#pragma once

// What the Windows platform files share: <windows.h> without what they do
// not use, the program's code page, the one way bytes reach a file or a
// redirected stream, and the one way text reaches a console.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>

#include "platform/platform.h"

// The code page of the program's texts: GBK.
constexpr UINT gbk_code_page = 936;

// Writes all `n` bytes in blocks, with CR LF line ends when `text` asks
// for them.  Returns false when the handle refuses them.
bool write_content(HANDLE h, const char* bytes, size_t n, bool text);

// A file name in the ANSI code page as the wide name the file calls take.
bool widen(const char* name, wchar_t* out, int cap);

// A console, as opposed to a file, a pipe or no handle at all.
bool is_console(HANDLE h);

// Shows all `n` UTF-16 units on the console `h`, whatever its code page.
// False when it refuses them.
bool write_console_wide(HANDLE h, const wchar_t* units, size_t n);

// Rights for the user the program runs as and for no one else, the
// folder's inheritable rights kept out; null when they cannot be made.
const SECURITY_ATTRIBUTES* owner_only_rights();
