#pragma once

// The one way bytes reach a file or a redirected stream on Windows.  Only
// the Windows platform files include this, after <windows.h>.

#include <cstddef>

// Writes all `n` bytes in blocks, with CR LF line ends when `text` asks
// for them.  Returns false when the handle refuses them.
bool write_content(HANDLE h, const char* bytes, size_t n, bool text);
