/*
 * Defines each texts.def entry as a constant holding its GBK bytes.
 */
#include "app/texts.h"

namespace text {
#define TEXT(name, readable, gbk) extern const char name[] = gbk;
#include "app/texts.def"
#undef TEXT
}  // namespace text
