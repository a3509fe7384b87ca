// Creating a people database (RES.DB, CALENDAR.DB) at a first start: it is
// built under a scratch name, synced and renamed into place, as a new folder
// is, so a failed write, truncate, sync or rename leaves no half-made file
// that the next start would refuse as damaged; that start simply makes it.
#pragma once

// The record file layout of one database.
struct DatabaseLayout {
  const char *name;        // CALENDAR, RES
  const char *extension;   // DB
  int body_size;
  int header_size;
  int records_per_page;
  int cache_pages;
};

// The scratch name's extension a database is built under; never one the
// program opens as a database.
constexpr const char *DATABASE_SCRATCH_EXTENSION = "DB$";

// Creates the missing database of `layout` with `header` (header_size bytes,
// null when there is none) and `first` as record 0, in use, and leaves it
// closed. 0, or -1: nothing is left behind, unless only the sync of the
// directory after the rename failed (the file is then whole in place, but
// a power cut could still undo it).
int database_file_create(const char *directory, const DatabaseLayout &layout, void *header, const void *first);
