// A people database made whole or not at all.
#include "people/database_file.h"

#include <cstring>

#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/record_file.h"

// Builds the file under its scratch name. Closing writes back and syncs, so
// the file is whole on disk before it gets its name. 0 or -1.
static int build_database(const char *directory, const DatabaseLayout &layout, void *header, const void *first) {
  RecordFile *file = record_file_create(directory, layout.name, DATABASE_SCRATCH_EXTENSION, layout.body_size,
                                        layout.header_size, header, layout.records_per_page, layout.cache_pages);
  if (!file) return -1;
  bool ok = record_file_allocate(file) == 0 && record_file_write(file, 0, first, RECORD_IN_USE) >= 0;
  if (record_file_close(file) != 0) ok = false;
  return ok ? 0 : -1;
}

int database_file_create(const char *directory, const DatabaseLayout &layout, void *header, const void *first) {
  // A scratch file left by a start that was stopped is not ours to keep.
  delete_data_file(directory, layout.name, DATABASE_SCRATCH_EXTENSION);
  char scratch[PATH_BUFFER_SIZE], target[PATH_BUFFER_SIZE];
  data_file_name(scratch, sizeof scratch, layout.name, DATABASE_SCRATCH_EXTENSION);
  data_file_name(target, sizeof target, layout.name, layout.extension);
  if (build_database(directory, layout, header, first) == 0 && file_replace(directory, scratch, target) == 0)
    return 0;
  delete_data_file(directory, layout.name, DATABASE_SCRATCH_EXTENSION);
  return -1;
}
