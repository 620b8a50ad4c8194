#pragma once

#include <cstddef>

// The bytes a save writes as the data file: the slots of the roster's
// records as they are, 160 bytes each, in roster order.  The save and the
// emergency copy both take them from here, so the two cannot differ.
struct data_image {
    const char* bytes;
    size_t size;
};

data_image roster_image();

// True when "engineer.txt" holds exactly the bytes of `image`: nothing of
// them would be lost without another copy.
bool data_file_holds(const data_image& image);
