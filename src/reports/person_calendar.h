// One person's calendar chain as the allocation report asks it, day after
// day and task after task: each year of the chain read from CALENDAR.DB
// once per person, the day values kept, and the available hours of a
// period summed from running totals instead of day by day.
#pragma once
#include <cstdint>
#include <vector>

#include "people/calendar.h"
#include "store/dates.h"

// The calendar date of a day number, as parts_from_day_number gives it,
// found once a day number and kept (the search costs more than the rest of
// a day's work).
struct DayPartsTable {
  std::vector<DateParts> parts;  // by day number, once used
  std::vector<bool> known;
};
const DateParts &day_parts(DayPartsTable *table, DayNumber day);

struct PersonCalendar {
  const CalendarFile *calendar = nullptr;
  int head = -1;  // the chain's head record, -1 for a person without one
  struct Year {
    int full_year;
    bool held;  // the chain has it (the record below is read)
    CalendarYear record;
  };
  std::vector<Year> years;  // the years asked for so far
  // From day `from` on: each day's value in tenths, and running totals of
  // the tenths and of the days whose hours are no multiple of half an hour.
  DayNumber from = 0;
  std::vector<uint8_t> tenths;
  std::vector<int64_t> total;  // total[i]: tenths of the days before from + i
  std::vector<int32_t> uneven; // likewise, the days of a value not a multiple of 5
};

// Makes `person` the chain at `head` of `calendar`, forgetting the last.
void start_person_calendar(PersonCalendar *person, const CalendarFile *calendar, int head);
// Whether the chain holds `full_year`, as calendar_find_year finds it.
bool person_has_year(PersonCalendar *person, int full_year);
// The available hours of the days from..last, exactly the number that
// adding calendar_available_hours of each day in turn gives; 0 when either
// is INVALID_DAY or last comes before from.
double person_available_hours(PersonCalendar *person, DayPartsTable *days, DayNumber from, DayNumber last);
