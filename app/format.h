#pragma once

#include <cstddef>
#include <cstdint>

// One value for a placeholder of a text.  A text field is taken with its
// width, so a field without a NUL is all its bytes and never read past.
struct text_arg {
    enum { integer, real, field } kind;
    int32_t i;
    double d;
    const char* s;
    size_t width;
};

inline text_arg text_value(int32_t v) { return {text_arg::integer, v, 0, nullptr, 0}; }
inline text_arg text_value(double v) { return {text_arg::real, 0, v, nullptr, 0}; }
template <size_t N>
text_arg text_value(const char (&f)[N]) {
    return {text_arg::field, 0, 0, f, N};
}

// The length of the text in a field of `width` bytes: up to its NUL, or
// the whole field when a loaded record brought none.
size_t text_length(const char* field, size_t width);

// Fills the placeholders of `format` in order: %d an integer, %s a field,
// %f a real with six decimals, %.2f with two.  Writes at most `cap` bytes to
// `out` and returns how many; no NUL is added.  `to_terminal`: a field
// reaches the terminal as whole characters only (shown_char_length), every
// other byte as '?', since it would drive the terminal rather than show.
size_t format_text(char* out, size_t cap, const char* format, const text_arg* args, size_t count,
                   bool to_terminal = false);

// The same with the values given directly.
template <class... A>
size_t format_values(char* out, size_t cap, const char* format, const A&... a) {
    const text_arg args[sizeof...(A) + 1] = {text_value(a)...};
    return format_text(out, cap, format, args, sizeof...(A));
}

// Formats a real as "%f" (decimals 6) or "%.2f" (decimals 2) print it, with
// nan and inf spelled as the C library on Linux spells them.  `out` must
// hold 400 bytes; returns the length written.
size_t format_real(double value, int decimals, char* out);
