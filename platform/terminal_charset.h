#pragma once

// The charset a terminal's text is converted to, from the codeset its
// locale names: null for the GBK family, which gets the program's bytes as
// they are; "UTF-8" for the plain C locale's ASCII, since the locale then
// says nothing about the terminal and today's terminals are UTF-8.
const char* terminal_charset(const char* codeset);

bool is_utf8_charset(const char* charset);
