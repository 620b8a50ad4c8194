#pragma once

#include <cstdint>

#include "app/decimal.h"
#include "app/input_stream.h"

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

// A date typed on a line of its own, as people write one: three numbers
// parted by blanks, '-', '/', '.', or by 年 and 月 (in GBK), with 日 after
// the day allowed, as "1990 5 3", "1990-5-3", "1990/5/3", "1990.5.3" or
// "1990年5月3日".  True when the reading point holds such a date, followed
// by a blank or the line's end, whose numbers are then in `year`, `month`
// and `day`; what follows it on the line stays, as answers typed ahead.
bool date_line(const input_stream& in, int32_t& year, int32_t& month, int32_t& day);

// Takes the rest of the line from the reading point, its line break
// included, whatever it holds.
void drop_line(const input_stream& in);
