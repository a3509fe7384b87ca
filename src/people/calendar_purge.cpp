// The purge through a scratch copy. The copy is made record by record from
// the open calendar (a second open would be refused by the calendar's own
// lock), every flag and body as stored, so the purge sees the same chains.
#include "people/calendar_purge.h"

#include "people/database_file.h"
#include "platform/file_io.h"
#include "store/file_names.h"
#include "store/record_file.h"

// Writes every slot of `original` into `copy`, which starts empty. The slots
// are all allocated first: allocating after a free slot was written would
// hand that slot out again. 0 or -1.
static int copy_records(RecordFile *original, RecordFile *copy) {
  uint32_t slots = record_file_slot_count(original);
  if (slots > MAX_LINKED_RECORD + 1u) return -1;
  std::vector<CalendarYear> bodies(slots);
  std::vector<int> flags(slots);
  record_file_read_all(original, bodies.data(), flags.data());
  for (uint32_t n = 0; n < slots; ++n)
    if (flags[n] < 0 || record_file_allocate(copy) != static_cast<int>(n)) return -1;
  for (uint32_t n = 0; n < slots; ++n)
    if (record_file_write(copy, static_cast<uint16_t>(n), &bodies[n], flags[n]) < 0) return -1;
  return 0;
}

static RecordFile *open_copy(const char *directory, RecordFile *original) {
  calendar_remove_stale_copy(directory);
  RecordFile *copy = record_file_create(directory, CALENDAR_NAME, DATABASE_SCRATCH_EXTENSION, CALENDAR_BODY_SIZE,
                                        CALENDAR_HEADER_SIZE, nullptr, CALENDAR_RECORDS_PER_PAGE,
                                        CALENDAR_CACHE_PAGES);
  if (copy && copy_records(original, copy) != 0) {
    record_file_close(copy);
    copy = nullptr;
  }
  return copy;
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
