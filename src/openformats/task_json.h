// Tasks as JSON task objects in the form that command-line task managers
// exchange (an array of objects with description, status, entry, due, end,
// project, priority, tags and annotations); what has no standard field
// travels in attributes of our own, named "wl...". The mapping table is in
// the README and the manual page.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "openformats/folder_tasks.h"
#include "openformats/import_notes.h"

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

// Most entries an import file may have: more cannot fit one folder.
constexpr long JSON_ENTRY_LIMIT = MAX_LINKED_RECORD;

// The outcome of reading an import file.
struct JsonImport {
  std::vector<OutsideTask> tasks;  // the tasks to add (numbers not yet given)
  std::vector<std::string> notes;  // what was cut, replaced or left out, one line each
  int skipped = 0;                 // entries that are not tasks to add (deleted, recurring templates)
  LeftOut left_out;                // fields without a home in a task, in the order first met
  std::string error;               // set when the file is refused; nothing is then to be added
};

// Reads the bytes of an import file: an array of task objects, or one
// object per line. Every entry is checked before any is taken: the first bad
// one refuses the whole file with a message naming its place (from 1) and
// line. A file of more entries than a folder holds is refused by its count
// before any entry is read. Returns true when the file is accepted.
bool tasks_from_json(const std::string &bytes, JsonImport *result);
