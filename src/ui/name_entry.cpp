/*
 * Passes file names through the store's check and reports a refusal on screen.
 */
#include "ui/name_entry.h"

#include "store/file_names.h"
#include "ui/messages.h"

int accept_file_name(const char *name) {
  char offending = 0;
  if (check_file_name(name, &offending)) return 1;
  // The notice waits for a key before the caller gets its 0.
  show_notice_f("Invalid Character In Name = '%c' .. Re-Enter", offending);
  return 0;
}
