// The purge through a scratch copy: the open calendar's file copied byte for
// byte (read through the handle's descriptor, as a second open would be
// refused by the calendar's own lock), so the purge sees the same chains.
#include "people/calendar_purge.h"

#include "people/database_file.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/record_file.h"

static RecordFile *open_copy(const char *directory, RecordFile *original) {
  calendar_remove_stale_copy(directory);
  if (copy_held_file(original->fd, directory, CALENDAR_NAME, DATABASE_SCRATCH_EXTENSION) != 0) return nullptr;
  return record_file_open(directory, CALENDAR_NAME, DATABASE_SCRATCH_EXTENSION, CALENDAR_BODY_SIZE,
                          CALENDAR_HEADER_SIZE, nullptr, CALENDAR_RECORDS_PER_PAGE, CALENDAR_CACHE_PAGES);
}

// Purges each chain in the handle's file; false when a write failed.
static bool purge_chains(CalendarFile *calendar, const std::vector<int> &person_heads, int current_year,
                         bool *damaged) {
  bool written = true;
  auto purge = [&](int head) {
    int purged = calendar_purge_chain(calendar, head, current_year);
    if (purged == CALENDAR_WRITE_FAILED)
      written = false;
    else if (purged < 0)
      *damaged = true;
  };
  purge(COMPANY_HEAD);
  for (int head : person_heads) purge(head);
  return written;
}

// Renames the synced copy over CALENDAR.DB, held through `held`. A rename
// that went through but whose directory sync failed stands: the copy is
// whole and already bears the name. 0 or -1.
static int replace_calendar(const char *directory, int held) {
  char scratch[PATH_BUFFER_SIZE], target[PATH_BUFFER_SIZE];
  data_file_name(scratch, sizeof scratch, CALENDAR_NAME, DATABASE_SCRATCH_EXTENSION);
  data_file_name(target, sizeof target, CALENDAR_NAME, CALENDAR_EXTENSION);
  if (file_replace_held(directory, scratch, target, held) == 0) return 0;
  return file_replace_took_place(directory, scratch) == 1 ? 0 : -1;
}

CalendarPurgeResult calendar_purge(CalendarFile *calendar, const char *directory,
                                   const std::vector<int> &person_heads, int current_year) {
  RecordFile *original = calendar->file;
  // The copy is taken from the file on disk as the handle sees it: every
  // change made before is written back first.
  if (!original || original->write_error || record_file_flush(original) != 0) return CALENDAR_PURGE_FAILED;
  RecordFile *copy = open_copy(directory, original);
  if (!copy) {
    calendar_remove_stale_copy(directory);
    return CALENDAR_PURGE_FAILED;
  }
  calendar->file = copy;
  bool damaged = false;
  bool purged = purge_chains(calendar, person_heads, current_year, &damaged) && record_file_flush(copy) == 0 &&
                replace_calendar(directory, original->fd) == 0;
  if (!purged) {
    record_file_close(copy);
    calendar_remove_stale_copy(directory);
    calendar->file = original;
    return CALENDAR_PURGE_FAILED;
  }
  // The original was written back before the copy was made: closing it,
  // renamed over, writes nothing.
  record_file_close(original);
  return damaged ? CALENDAR_PURGED_DAMAGED : CALENDAR_PURGED;
}
