/*
 * Both in-place versions and the comparison fold through the single-character function, so they
 * agree on what counts as a letter.
 */
#include "platform/ascii.h"

int upper_ascii(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

void upper_ascii(char *text) {
  for (; *text; ++text) *text = static_cast<char>(upper_ascii(*text));
}

void upper_ascii(std::string &text) {
  for (char &c : text) c = static_cast<char>(upper_ascii(c));
}

int compare_ascii_nocase(const char *a, const char *b, size_t limit) {
  for (size_t i = 0; i < limit; ++i) {
    int ca = upper_ascii(static_cast<unsigned char>(a[i]));
    int cb = upper_ascii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    // The characters are equal here, so both texts end together.
    if (ca == 0) return 0;
  }
  return 0;
}
