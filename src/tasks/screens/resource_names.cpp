#include "tasks/screens/resource_names.h"

#include <cctype>
#include <cstring>

#include "people/resources.h"
#include "ui/pick_list.h"

constexpr int NAME_WIDTH = 12;

// A name's first 12 characters, upper case, trailing blanks removed.
static void name_key(const char *name, char out[NAME_WIDTH + 1]) {
  size_t n = strnlen(name, NAME_WIDTH);
  while (n > 0 && name[n - 1] == ' ') --n;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(toupper(static_cast<unsigned char>(name[i])));
  out[n] = '\0';
}

static void store_name(char *value, const char *name) {
  size_t n = strnlen(name, NAME_WIDTH);
  memset(value, ' ', NAME_WIDTH);
  memcpy(value, name, n);
}

// Walks the list of people from the head; the callback sees each one and
// stops the walk by returning true. The walk is bounded by the file's slots.
template <typename Visit>
static void walk_people(Visit visit) {
  if (!resource_file) return;
  ResourceRecord person;
  if (record_file_read(resource_file, RESOURCE_HEAD, &person) == -1) return;
  uint32_t steps = record_file_slot_count(resource_file);
  for (int r = person.next; r > 0 && steps-- > 0; r = person.next) {
    if (record_file_read(resource_file, static_cast<uint16_t>(r), &person) == -1) return;
    if (visit(person)) return;
  }
}

int resource_name_valid(char *value) {
  char wanted[NAME_WIDTH + 1];
  name_key(value, wanted);
  if (strcmp(wanted, "TBD") == 0) {
    store_name(value, "TBD");
    return 1;
  }
  int found = 0;
  walk_people([&](const ResourceRecord &person) {
    char key[NAME_WIDTH + 1];
    name_key(person.name, key);
    if (strcmp(key, wanted) != 0) return false;
    store_name(value, person.name);
    found = 1;
    return true;
  });
  return found;
}

// The pick list's item callbacks: the names in list order.
static int next_person = 0;
static uint32_t names_left = 0;  // bounds the walk of a damaged list

static int next_name(void *, char *buffer) {
  if (!resource_file || next_person <= 0 || names_left == 0) return 0;
  --names_left;
  ResourceRecord person;
  if (record_file_read(resource_file, static_cast<uint16_t>(next_person), &person) == -1) return 0;
  next_person = person.next;
  size_t n = strnlen(person.name, NAME_WIDTH);
  memcpy(buffer, person.name, n);
  buffer[n] = '\0';
  return 1;
}

static int first_name(void *, char *buffer) {
  next_person = 0;
  ResourceRecord head;
  if (!resource_file || record_file_read(resource_file, RESOURCE_HEAD, &head) == -1) return 0;
  next_person = head.next;
  names_left = record_file_slot_count(resource_file);
  return next_name(nullptr, buffer);
}

const char *resource_pick() {
  static char chosen[PICK_NAME_SIZE];
  chosen[0] = '\0';
  pick_list(nullptr, chosen, 32, 5, 14, 14, 12, "Pick", first_name, next_name, nullptr, "GENPICK");
  return chosen;
}
