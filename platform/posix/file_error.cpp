#include <cerrno>

#include "platform/platform.h"

// The file calls leave errno as the call that failed set it, or as they
// set it where they refuse a file themselves.
int file_error() { return errno; }
