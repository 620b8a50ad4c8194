#pragma once

#include <string>

// UTF-8 as GBK bytes (and back), through the C library's converter, so that
// expected texts never come from the program's own text table.  Throws
// when the text has no GBK form.
std::string gbk(const std::string& utf8);
std::string utf8(const std::string& gbk_bytes);
