#pragma once

#include <cstdint>

#include "decimal.h"
#include "input_stream.h"

// The shapes of the two number tokens, read from the input stream at its
// reading point (after the white space before them).

// An integer begins here: a digit, or a sign right before one.
bool starts_integer(const input_stream& in);

// Reads one integer token.  Returns false, with the token consumed, when it
// does not fit in 32 bits.
bool integer_token(const input_stream& in, bool& negative, int64_t& magnitude);

// A real begins here: an optional sign, then a digit, or a point and a digit.
bool starts_real(const input_stream& in);

// Reads one real token into `d`.
void scan_real(const input_stream& in, decimal& d);
