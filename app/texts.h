#pragma once

// The program's texts as GBK bytes, named after their entries in texts.def.
namespace text {
#define TEXT(name, readable, gbk) extern const char name[];
#include "app/texts.def"
#undef TEXT
}  // namespace text
