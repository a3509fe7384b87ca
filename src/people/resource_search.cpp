/*
 * Brings a person's fields and the typed string into the same form, upper case without trailing
 * blanks, so the two can be compared byte for byte.
 */
#include "people/resource_search.h"

#include <cstring>

#include "store/text_helpers.h"

// Changes a to z alone; other bytes pass as they are, whatever the locale.
static char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Appends a field without its trailing blanks, bounded by the field's size.
static void append_field(char *out, size_t *length, const char *field, size_t size) {
  size_t n = strnlen(field, size);
  while (n > 0 && field[n - 1] == ' ') --n;
  // The blank is added for an empty field too, so an empty department leaves two blanks between
  // name and phone.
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
// Field sizes and six blanks make 110; the strict comparison leaves room for the terminator.
static_assert(RESOURCE_SEARCH_TEXT_SIZE > 12 + 12 + 20 + 10 + 20 + 20 + 10 + 6);

void resource_search_key(const char *wanted, char *key) {
  copy_bounded(key, wanted, RESOURCE_SEARCH_SIZE);
  trim_right(key);
  for (char *c = key; *c; ++c) *c = upper_char(*c);
}
