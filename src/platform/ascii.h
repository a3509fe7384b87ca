// ASCII letter case, the only case the program folds: letters of code page
// 437 above 127 (Ä, é, ...) keep theirs, as they did on the PC, so names and
// fields that differ only in them stay apart.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// 'a'..'z' become 'A'..'Z'; every other value (a key code above 255, a
// negative char) comes back as it is.
int upper_ascii(int c);
// In place, up to the terminator.
void upper_ascii(char *text);
void upper_ascii(std::string &text);
// Compares at most `limit` characters, stopping at a terminator, after
// upper-casing; bytes compare unsigned. Negative, 0 or positive like strcmp.
int compare_ascii_nocase(const char *a, const char *b, size_t limit = SIZE_MAX);
