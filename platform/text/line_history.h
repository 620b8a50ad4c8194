#pragma once

#include <cstddef>

#include "platform/text/typed_chars.h"

// The lines typed in this run, newest last, for the keys that bring one
// back.  Fixed in size and kept in memory only: salaries are typed here,
// so nothing of it is ever written anywhere, and it is gone at the end.

const int history_lines = 64;
const size_t history_line_bytes = 256;  // a longer line is not kept

struct line_history {
    char text[history_lines][history_line_bytes];
    size_t len[history_lines] = {};
    int count = 0;
    int newest = -1;  // the slot of the newest line: the slots are a ring
};

// Keeps a typed line; an empty line, one too long to keep whole and one
// the same as the newest are not kept.
void remember_line(line_history& history, const char* text, size_t n);

// The line `back` lines before now (1: the newest) and its length; back
// from 1 to `count`.
const char* line_back(const line_history& history, int back, size_t& n);

// The first line from `back` on towards the oldest that holds `piece` (n
// bytes, whole characters of `charset`) starting at a character's start,
// with the offset it starts at; 0 for none.
int line_holding(const line_history& history, int back, typed_charset charset, const char* piece,
                 size_t n, size_t& offset);

// The first line from `back` on towards the oldest that begins with the
// `n` bytes at `start`; 0 for none.
int line_beginning(const line_history& history, int back, const char* start, size_t n);
