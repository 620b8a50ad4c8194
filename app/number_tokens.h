#pragma once

#include <cstdint>

#include "decimal.h"

// The shapes of the two number tokens, read from the input stream at its
// reading point (after the white space before them).

// An integer begins here: a digit, or a sign right before one.
bool starts_integer();

// Reads one integer token.  Returns false, with the token consumed, when it
// does not fit in 32 bits.
bool integer_token(bool& negative, int64_t& magnitude);

// A real begins here: an optional sign, then a digit, or a point and a digit.
bool starts_real();

// Reads one real token into `d`.
void scan_real(decimal& d);
