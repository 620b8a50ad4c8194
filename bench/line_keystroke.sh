#!/usr/bin/env bash
# Prints what one keystroke costs the typed line's model and drawing (in
# the program's own process, without the terminal's read and write):
#  1. the bytes drawn for a character typed at the end of a line and for
#     one typed in its middle, for a short line and for one wrapped over
#     four rows of an 80-column window: the screen's one write per key;
#  2. the time from the key to the bytes ready, at the end and in the
#     middle, timed alternately A B A B; the figure is the median of the
#     per-pair times and of the per-pair ratios middle/end.
# Usage: bench/line_keystroke.sh   (needs c++)
#   PAIRS  number of A B pairs (default 20000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/keystroke.cpp" <<'CPP'
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/line_typing.h"

namespace {

const edit_keys keys{0x7F, 0x15, 0x04, 0x17};
using clock_type = std::chrono::steady_clock;

// A line of `len` characters (Chinese and ASCII mixed), the cursor at
// its end or moved `back` characters left.
void prepare(line_typing& t, size_t len, int back, screen_bytes& out) {
    begin_typing(t, 6);
    const std::string piece = "张a";
    for (size_t k = 0; k < len; ++k) {
        const std::string c = k % 2 == 0 ? piece.substr(0, 3) : piece.substr(3);
        for (char b : c) type_byte(t, static_cast<unsigned char>(b), keys, out);
    }
    for (int k = 0; k < back; ++k) press_key(t, line_key::left, out);
    out.len = 0;
}

// One key 'x' typed and taken back with Backspace, so the line stays the
// same from pair to pair; the time and the bytes of the 'x' alone.
double time_key(line_typing& t, screen_bytes& out, size_t& bytes) {
    auto start = clock_type::now();
    type_byte(t, 'x', keys, out);
    auto stop = clock_type::now();
    bytes = out.len;
    type_byte(t, 0x7F, keys, out);
    out.len = 0;
    return std::chrono::duration<double, std::nano>(stop - start).count();
}

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = argc > 1 ? std::atoi(argv[1]) : 20000;
    auto end = std::make_unique<line_typing>(), middle = std::make_unique<line_typing>();
    auto out = std::make_unique<screen_bytes>();
    for (size_t len : {40u, 220u}) {  // 60 columns; 330 columns: five rows of 80
        for (line_typing* t : {end.get(), middle.get()}) set_terminal(*t, typed_charset::utf8, false, 80);
        prepare(*end, len, 0, *out);
        prepare(*middle, len, static_cast<int>(len / 2), *out);
        std::vector<double> a, b, ratio;
        size_t end_bytes = 0, middle_bytes = 0;
        for (int k = 0; k < pairs; ++k) {
            a.push_back(time_key(*end, *out, end_bytes));
            b.push_back(time_key(*middle, *out, middle_bytes));
            ratio.push_back(b.back() / a.back());
        }
        std::printf("line of %zu characters: at the end %zu bytes in 1 write, %.0f ns; "
                    "in the middle %zu bytes in 1 write, %.0f ns; middle/end %.2f\n",
                    len, end_bytes, median(a), middle_bytes, median(b), median(ratio));
    }
    return 0;
}
CPP
c++ -std=c++17 -O2 -I"$root" -o "$work/keystroke" "$work/keystroke.cpp" \
  "$root"/platform/text/line_{typing,model,drawing,history,keys}.cpp \
  "$root"/platform/text/{typed_chars,columns}.cpp
"$work/keystroke" "${PAIRS:-20000}"
