// Tasks as JSON task objects in the form that command-line task managers
// exchange (an array of objects with description, status, entry, due, end,
// project, priority, tags and annotations); what has no standard field
// travels in attributes of our own, named "wl...". The mapping table is in
// the README and the manual page.
#pragma once
#include <string>
#include <vector>

#include "openformats/folder_tasks.h"

// The names of the attributes of our own, for the peer's configuration.
struct OwnAttribute {
  const char *name;
  const char *type;  // "string", "numeric" or "date"
  const char *label;
};
extern const OwnAttribute OWN_ATTRIBUTES[];
extern const int OWN_ATTRIBUTE_COUNT;

// The whole export: "[", one object per line, "]".
std::string tasks_to_json(const ExportSet &set);

// Largest file an import reads.
constexpr long JSON_IMPORT_LIMIT = 64L * 1024 * 1024;

// The outcome of reading an import file.
struct JsonImport {
  std::vector<OutsideTask> tasks;  // the tasks to add (numbers not yet given)
  std::vector<std::string> notes;  // what was cut, replaced or left out, one line each
  int skipped = 0;                 // entries that are not tasks to add (deleted, recurring templates)
  std::string error;               // set when the file is refused; nothing is then to be added
};

// Reads the bytes of an import file. Every entry is checked before any is
// taken: the first bad one refuses the whole file with a message naming its
// index (from 0). Returns true when the file is accepted.
bool tasks_from_json(const std::string &bytes, JsonImport *result);
