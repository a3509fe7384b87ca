/*
 * Turns a fixed-width name field into a zero-padded block of upper-case bytes, at most 15, so that
 * comparing whole blocks decides whether names match.
 */
#include "reports/person_key.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "store/text_helpers.h"

PersonKey person_key(const char *name, size_t width) {
  PersonKey key{};
  size_t length = strnlen(name, std::min(width, sizeof key.text - 1));
  memcpy(key.text, name, length);
  upper_ascii(key.text);
  trim_right(key.text);
  // trim_right leaves the dropped blanks behind its new end.
  size_t kept = strlen(key.text);
  memset(key.text + kept, 0, sizeof key.text - kept);
  return key;
}
