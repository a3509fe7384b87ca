// The calendar file and the data functions over its chains. Every chain walk
// is bounded by the file's slot count and ends at a record that cannot be
// read or is not in use, so damaged links never loop or reach past the file.
#include "people/calendar.h"

#include <cstring>
#include <vector>

#include "people/database_file.h"
#include "store/file_names.h"

// Days before each month of a common year.
static const int DAYS_BEFORE[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
static const int MONTH_LENGTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int FIRST_MARCH_INDEX = 59;

int is_leap_year(int full_year) {
  return (full_year % 4 == 0 && full_year % 100 != 0) || full_year % 400 == 0;
}

int calendar_day_index(int month, int day) {
  if (month == 2 && day == 29) return LEAP_DAY_INDEX;
  return DAYS_BEFORE[month - 1] + day - 1;
}

// Days from 1 January 1970 to the date, Gregorian (negative before it).
static long days_from_1970(int year, int month, int day) {
  long y = month <= 2 ? year - 1 : year;
  long era = (y >= 0 ? y : y - 399) / 400;
  long year_of_era = y - era * 400;
  long day_of_year = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

int calendar_weekday(int full_year, int month, int day) {
  // 1 January 1970 was a Thursday (3 when Monday is 0).
  long weekday = (days_from_1970(full_year, month, day) + 3) % 7;
  return static_cast<int>(weekday < 0 ? weekday + 7 : weekday);
}

void new_company_year(CalendarYear *year, int full_year, int open_on_weekends) {
  int weekend = open_on_weekends ? DAY_DEFAULT : DAY_WEEKEND;
  int w = calendar_weekday(full_year, 1, 1);
  int leap = is_leap_year(full_year);
  year->marker = 1;
  year->year = static_cast<uint16_t>(full_year);
  for (int i = 0; i < 365; ++i) {
    // From 1 March on, a leap year's days are one weekday later.
    int shift = leap && i >= FIRST_MARCH_INDEX ? 1 : 0;
    year->days[i] = static_cast<unsigned char>((w + i + shift) % 7 < 5 ? DAY_DEFAULT : weekend);
  }
  year->leap_day = 0;
  if (leap) year->leap_day = static_cast<unsigned char>((w + 59) % 7 < 5 ? DAY_DEFAULT : weekend);
}

static const DatabaseLayout CALENDAR_LAYOUT = {CALENDAR_NAME,          CALENDAR_EXTENSION,        CALENDAR_BODY_SIZE,
                                                CALENDAR_HEADER_SIZE,   CALENDAR_RECORDS_PER_PAGE, CALENDAR_CACHE_PAGES};

static RecordFile *open_file(const char *directory) {
  return record_file_open(directory, CALENDAR_NAME, CALENDAR_EXTENSION, CALENDAR_BODY_SIZE, CALENDAR_HEADER_SIZE,
                          nullptr, CALENDAR_RECORDS_PER_PAGE, CALENDAR_CACHE_PAGES);
}

// First start: the company's first year becomes record 0. The file is made
// whole or not at all, so after a failure the next start asks anew instead
// of finding a damaged calendar.
static CalendarOpenResult create_calendar(CalendarFile *calendar, const char *directory, int current_year,
                                          WeekendQuestion ask_weekends) {
  if (!ask_weekends) return CALENDAR_FAILED;
  int open_on_weekends = ask_weekends();
  // A stop signal during the question is no answer: nothing is created.
  if (open_on_weekends < 0) return CALENDAR_FAILED;
  CalendarYear first;
  new_company_year(&first, current_year, open_on_weekends);
  first.next = 0;
  first.previous = -1;
  if (database_file_create(directory, CALENDAR_LAYOUT, nullptr, &first) != 0) return CALENDAR_FAILED;
  calendar->file = open_file(directory);
  return calendar->file ? CALENDAR_OPENED : CALENDAR_FAILED;
}

CalendarOpenResult calendar_open(CalendarFile *calendar, const char *directory, int current_year,
                                 WeekendQuestion ask_weekends) {
  calendar->file = open_file(directory);
  if (!calendar->file) {
    OpenFailure failure = file_last_failure();
    if (failure == OPEN_FAILED_HELD) return CALENDAR_IN_USE;
    if (failure != OPEN_FAILED_MISSING) return CALENDAR_FAILED;
    return create_calendar(calendar, directory, current_year, ask_weekends);
  }
  CalendarYear first;
  if (calendar_read_year(calendar, COMPANY_HEAD, &first) != 0) {
    // Damaged or empty: left exactly as it is for the user to look at.
    record_file_close(calendar->file);
    calendar->file = nullptr;
    return CALENDAR_FAILED;
  }
  // Held now: a copy no other program holds is stale, never the calendar.
  calendar_remove_stale_copy(directory);
  if (current_year < first.year) return CALENDAR_INVALID_DATE;
  return CALENDAR_OPENED;
}

void calendar_remove_stale_copy(const char *directory) {
  // delete_data_file refuses a copy that another program holds.
  delete_data_file(directory, CALENDAR_NAME, DATABASE_SCRATCH_EXTENSION);
}

int calendar_close(CalendarFile *calendar) {
  if (!calendar->file) return 0;
  int result = record_file_close(calendar->file);
  calendar->file = nullptr;
  return result;
}

int calendar_flush(CalendarFile *calendar) {
  if (!calendar->file) return 0;
  return record_file_flush(calendar->file);
}

int calendar_read_year(const CalendarFile *calendar, int record, CalendarYear *year) {
  if (!calendar->file || record < 0 || record > 0xFFFF) return -1;
  int flag = record_file_read(calendar->file, static_cast<uint16_t>(record), year);
  return flag >= 0 && (flag & RECORD_IN_USE) ? 0 : -1;
}

unsigned char *calendar_day_bytes(CalendarYear *year) {
  return reinterpret_cast<unsigned char *>(year) + offsetof(CalendarYear, days);
}

// The record number a link names (links are stored signed).
static int link_record(int16_t link) { return static_cast<uint16_t>(link); }

int calendar_find_year(const CalendarFile *calendar, int head, int full_year, CalendarYear *out) {
  if (head < 0 || calendar_read_year(calendar, head, out) != 0) return -1;
  if (full_year < out->year) return -1;
  int record = head;
  uint32_t limit = record_file_slot_count(calendar->file);
  for (uint32_t steps = 0; out->year != full_year; ++steps) {
    if (out->next == 0 || steps >= limit) return -1;
    record = link_record(out->next);
    if (calendar_read_year(calendar, record, out) != 0) return -1;
  }
  return record;
}

int calendar_new_chain(CalendarFile *calendar, int full_year) {
  if (!calendar->file) return -1;
  int record = record_file_allocate(calendar->file);
  if (record < 0) return -1;
  // A head must fit the person's signed 16-bit calendar link.
  if (record > MAX_LINKED_RECORD) {
    record_file_delete(calendar->file, static_cast<uint16_t>(record));
    return -1;
  }
  CalendarYear year;
  year.marker = 1;
  year.year = static_cast<uint16_t>(full_year);
  year.next = 0;
  year.previous = -1;
  CalendarYear company;
  if (calendar_find_year(calendar, COMPANY_HEAD, full_year, &company) >= 0)
    memcpy(calendar_day_bytes(&year), calendar_day_bytes(&company), CALENDAR_DAY_BYTES);
  else
    memset(calendar_day_bytes(&year), DAY_DEFAULT, CALENDAR_DAY_BYTES);
  if (record_file_write(calendar->file, static_cast<uint16_t>(record), &year, RECORD_IN_USE) < 0) {
    record_file_delete(calendar->file, static_cast<uint16_t>(record));
    return -1;
  }
  return record;
}

int calendar_delete_chain(CalendarFile *calendar, int head) {
  // Record 0 is the company's chain, never a person's.
  if (head <= COMPANY_HEAD) return -1;
  CalendarYear year;
  if (calendar_read_year(calendar, head, &year) != 0) return -1;
  int record = head;
  uint32_t limit = record_file_slot_count(calendar->file);
  for (uint32_t steps = 0; steps < limit; ++steps) {
    if (!record_file_delete(calendar->file, static_cast<uint16_t>(record))) return -1;
    if (year.next == 0) break;
    // Follow a link only when the next year links back: a damaged link must
    // not release a record of another chain.
    int next = link_record(year.next);
    if (calendar_read_year(calendar, next, &year) != 0 || year.previous != record) break;
    record = next;
  }
  return 0;
}

int calendar_purge_chain(CalendarFile *calendar, int head, int current_year) {
  if (head < 0) return 0;
  CalendarYear held;
  if (calendar_read_year(calendar, head, &held) != 0) return -1;
  // Walk to the earliest year at or after the current one (or the last
  // year); the years passed, and the held year's own record, are removed.
  // Nothing is written until the walk has proved the chain sound.
  std::vector<uint16_t> removed;
  uint32_t limit = record_file_slot_count(calendar->file);
  while (held.year < current_year && held.next != 0) {
    int next = link_record(held.next);
    if (removed.size() >= limit || next == head) return -1;
    CalendarYear following;
    if (calendar_read_year(calendar, next, &following) != 0 || following.year <= held.year) return -1;
    removed.push_back(static_cast<uint16_t>(next));
    held = following;
  }
  if (removed.empty()) return 0;
  CalendarYear after;
  int after_record = held.next != 0 ? link_record(held.next) : -1;
  if (after_record == head || (after_record >= 0 && calendar_read_year(calendar, after_record, &after) != 0))
    return -1;
  held.previous = -1;
  if (record_file_write(calendar->file, static_cast<uint16_t>(head), &held, RECORD_IN_USE) < 0)
    return CALENDAR_WRITE_FAILED;
  if (after_record >= 0) {
    after.previous = static_cast<int16_t>(head);
    uint16_t record = static_cast<uint16_t>(after_record);
    if (record_file_write(calendar->file, record, &after, KEEP_FLAG) < 0) return CALENDAR_WRITE_FAILED;
  }
  for (uint16_t record : removed)
    if (!record_file_delete(calendar->file, record)) return CALENDAR_WRITE_FAILED;
  return static_cast<int>(removed.size());
}

static bool is_calendar_date(int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= MONTH_LENGTH[month - 1] || (month == 2 && day == 29);
}

int calendar_year_day_tenths(const CalendarYear *found, int month, int day) {
  if (!is_calendar_date(month, day)) return 0;
  int value;
  if (month == 2 && day == 29)
    value = is_leap_year(found->year) ? found->leap_day : 0;
  else
    value = found->days[calendar_day_index(month, day)];
  return value > DAY_MAX_TENTHS ? 0 : value;
}

int calendar_day_tenths(const CalendarFile *calendar, int head, int month, int day, int year) {
  if (head < 0 || !is_calendar_date(month, day)) return 0;
  int full_year = year <= 90 ? 2000 + year : 1900 + year;
  CalendarYear found;
  if (calendar_find_year(calendar, head, full_year, &found) < 0) return 0;
  return calendar_year_day_tenths(&found, month, day);
}

double calendar_available_hours(const CalendarFile *calendar, int head, DayNumber first, DayNumber last,
                                DayNumber today) {
  // An unknown bound (an invalid date) gives no period rather than one
  // running to the end of the day-number range.
  if (head < 0 || first == INVALID_DAY || last == INVALID_DAY) return 0.0;
  long start = first > today ? first : today;
  double hours = 0.0;
  for (long n = start; n <= last; ++n) {
    DateParts parts;
    parts_from_day_number(static_cast<DayNumber>(n), &parts);
    hours += calendar_day_tenths(calendar, head, parts.month, parts.day, parts.year) / DAY_HOURS_FACTOR;
  }
  return hours;
}
