// Code page 437, the program's character set, and Unicode: text inside the
// program is CP437 bytes; it becomes UTF-8 where it meets the Linux user
// (file names, the terminal, standard output).
#pragma once
#include <cstdint>
#include <string>

// CP437 text as UTF-8.
std::string cp437_to_utf8(const std::string &text);
// Unmappable characters become '?'. Returns false if any were replaced.
bool utf8_to_cp437(const std::string &text, std::string &out);
// One CP437 byte as a Unicode code point.
uint32_t cp437_to_unicode(unsigned char c);
// Appends a code point as UTF-8.
void append_utf8(std::string &out, uint32_t cp);
// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when the
// bytes there are not well-formed (overlong, surrogate, truncated, > U+10FFFF).
size_t decode_utf8(const std::string &text, size_t i, uint32_t &cp);
// A Unicode code point as CP437, or -1 when CP437 lacks it.
int unicode_to_cp437(uint32_t cp);
