// Calendar Purge as one change: every chain is purged in a scratch copy of
// CALENDAR.DB (CALENDAR.DB$), which is synced and renamed over the calendar
// while the calendar is still held open, so no other program gets in and a
// kill at any moment leaves the calendar as it was or wholly purged. A copy
// left by a kill is stale (nothing renames it) and is removed by the next
// purge and the next open.
#pragma once
#include <vector>

#include "people/calendar.h"

enum CalendarPurgeResult {
  CALENDAR_PURGED = 0,          // every sound chain purged
  CALENDAR_PURGED_DAMAGED = 1,  // purged, but a damaged chain was left as it was
  CALENDAR_PURGE_FAILED = 2,    // a write failed: CALENDAR.DB is as it was
};

// Removes the years before current_year from the company's chain and from
// the chains starting at person_heads (-1, no chain, is passed over). The
// handle goes on with the purged file; after a failure, with the calendar
// as it was. A calendar whose earlier write failed refuses the purge.
CalendarPurgeResult calendar_purge(CalendarFile *calendar, const char *directory,
                                   const std::vector<int> &person_heads, int current_year);
