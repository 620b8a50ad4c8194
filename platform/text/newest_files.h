#pragma once

// The order the notices list the user's own files in, the same on every
// platform: newest first, at most as many as a list has places for.

#include <cstddef>

#include "platform/platform.h"

// Puts `f` among the `kept` newest of `files`, which stay newest first
// (among files of the same second, by name); the oldest falls out when all
// `max` places are taken.
void keep_newest(const own_file& f, own_file* files, size_t max, size_t& kept);
