// The hours of a period are the sum of its days' values / 10 taken in day
// order. When every value is a multiple of 5 (whole and half hours, as a
// calendar nearly always holds) each term and every partial sum is exact
// in a double, so that sum is the period's total of tenths / 10, which the
// running totals give at once; any other period is summed day by day as
// before, so the figures printed never change.
#include "reports/person_calendar.h"

#include <algorithm>

const DateParts &day_parts(DayPartsTable *table, DayNumber day) {
  if (table->known.empty()) {
    table->parts.resize(65536);
    table->known.resize(65536, false);
  }
  if (!table->known[day]) {
    parts_from_day_number(day, &table->parts[day]);
    table->known[day] = true;
  }
  return table->parts[day];
}

void start_person_calendar(PersonCalendar *person, const CalendarFile *calendar, int head) {
  person->calendar = calendar;
  person->head = head;
  person->years.clear();
  person->tenths.clear();
  person->total.assign(1, 0);
  person->uneven.assign(1, 0);
}

static const PersonCalendar::Year &year_of(PersonCalendar *person, int full_year) {
  for (const PersonCalendar::Year &year : person->years)
    if (year.full_year == full_year) return year;
  PersonCalendar::Year year{full_year, false, {}};
  year.held = person->head >= 0 && calendar_find_year(person->calendar, person->head, full_year, &year.record) >= 0;
  person->years.push_back(year);
  return person->years.back();
}

bool person_has_year(PersonCalendar *person, int full_year) { return year_of(person, full_year).held; }

// The value of one day, as calendar_day_tenths gives it.
static int day_tenths(PersonCalendar *person, DayPartsTable *days, DayNumber day) {
  if (person->head < 0) return 0;
  const DateParts &parts = day_parts(days, day);
  int full_year = parts.year <= 90 ? 2000 + parts.year : 1900 + parts.year;
  const PersonCalendar::Year &year = year_of(person, full_year);
  return year.held ? calendar_year_day_tenths(&year.record, parts.month, parts.day) : 0;
}

// Makes the day values reach day `last`, starting again from `from` when
// it lies before the first day kept.
static void reach(PersonCalendar *person, DayPartsTable *days, DayNumber from, DayNumber last) {
  if (person->tenths.empty() || from < person->from) {
    person->from = from;
    person->tenths.clear();
    person->total.assign(1, 0);
    person->uneven.assign(1, 0);
  }
  for (size_t i = person->tenths.size(); i <= static_cast<size_t>(last - person->from); ++i) {
    int tenths = day_tenths(person, days, static_cast<DayNumber>(person->from + i));
    person->tenths.push_back(static_cast<uint8_t>(tenths));
    person->total.push_back(person->total.back() + tenths);
    person->uneven.push_back(person->uneven.back() + (tenths % 5 != 0));
  }
}

double person_available_hours(PersonCalendar *person, DayPartsTable *days, DayNumber from, DayNumber last) {
  if (from == INVALID_DAY || last == INVALID_DAY || last < from) return 0.0;
  reach(person, days, from, last);
  size_t first = static_cast<size_t>(from - person->from), end = static_cast<size_t>(last - person->from) + 1;
  if (person->uneven[end] == person->uneven[first])
    return static_cast<double>(person->total[end] - person->total[first]) / DAY_HOURS_FACTOR;
  double hours = 0.0;
  for (size_t i = first; i < end; ++i) hours += person->tenths[i] / DAY_HOURS_FACTOR;
  return hours;
}
