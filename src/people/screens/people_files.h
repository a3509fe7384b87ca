// What the personnel screens work on: the run's data directory (its counters
// number new people), calendar and resource database, held by the program's
// run state, and the date it works as of.
#pragma once
#include "people/calendar.h"
#include "people/resources.h"
#include "platform/clock.h"

struct PeopleFiles {
  const char *directory;
  CalendarFile *calendar;
  ResourceDatabase *resources;
  ClockDate today;  // the date taken at start-up: new chains and purges count from its year
};
