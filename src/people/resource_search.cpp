#include "people/resource_search.h"

#include <cstring>

#include "store/text_helpers.h"

static char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Appends a field without its trailing blanks, bounded by the field's size.
static void append_field(char *out, size_t *length, const char *field, size_t size) {
  size_t n = strnlen(field, size);
  while (n > 0 && field[n - 1] == ' ') --n;
  if (*length > 0) out[(*length)++] = ' ';
  for (size_t i = 0; i < n; ++i) out[(*length)++] = upper_char(field[i]);
  out[*length] = '\0';
}

void resource_search_text(const ResourceRecord *person, char *out) {
  size_t length = 0;
  out[0] = '\0';
  append_field(out, &length, person->name, sizeof person->name);
  append_field(out, &length, person->department, sizeof person->department);
  append_field(out, &length, person->phone, sizeof person->phone);
  append_field(out, &length, person->mail_code, sizeof person->mail_code);
  append_field(out, &length, person->street, sizeof person->street);
  append_field(out, &length, person->city, sizeof person->city);
  append_field(out, &length, person->zip, sizeof person->zip);
}
static_assert(RESOURCE_SEARCH_TEXT_SIZE > 12 + 12 + 20 + 10 + 20 + 20 + 10 + 6);

int resource_search_from(int record, const char *wanted, ResourceRecord *found) {
  char key[RESOURCE_SEARCH_SIZE];
  copy_bounded(key, wanted, sizeof key);
  trim_right(key);
  for (char *c = key; *c; ++c) *c = upper_char(*c);
  if (key[0] == '\0' || record <= RESOURCE_HEAD) return 0;
  ResourceWalk walk = {record, 0};
  if (resource_read(record, found) != 0) return 0;
  char text[RESOURCE_SEARCH_TEXT_SIZE];
  for (int at = record; at != 0; at = resource_walk_next(&walk, found)) {
    resource_search_text(found, text);
    if (strstr(text, key)) return at;
  }
  return 0;
}
