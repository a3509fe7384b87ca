// A person's name as the reports over every folder match tasks to people:
// compared once per task and person, so it is made once per name and
// compared as a fixed block of bytes.
#pragma once
#include <cstddef>
#include <cstring>

// The name's ASCII letters in upper case, its trailing white space dropped,
// zero bytes after its end: two names have equal keys exactly when
// compare_names finds them equal.
struct PersonKey {
  char text[16];
  bool operator==(const PersonKey &other) const { return memcmp(text, other.text, sizeof text) == 0; }
};

// The key of the first `width` bytes (at most 15) of `name`, or fewer when
// a zero byte ends it.
PersonKey person_key(const char *name, size_t width);
