// The calendar file: for every day of a year the hours of work available
// (in tenths) or why there are none. Years are records chained in ascending
// order; the company chain starts at record 0, each person's chain at the
// head stored in the person's resource record.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/clock.h"
#include "store/dates.h"
#include "store/record_file.h"

#pragma pack(push, 1)
struct CalendarYear {
  unsigned char marker;     // 1 on every record the program writes
  uint16_t year;            // full year, e.g. 1992
  unsigned char days[365];  // a common year's days; index 59 is always 1 March
  unsigned char leap_day;   // 29 February, meaningful in a leap year only
  int16_t next;             // following year of the chain, 0 = none
  int16_t previous;         // preceding year of the chain, -1 = none
};
#pragma pack(pop)
static_assert(sizeof(CalendarYear) == 373);
static_assert(offsetof(CalendarYear, year) == 1);
static_assert(offsetof(CalendarYear, days) == 3);
static_assert(offsetof(CalendarYear, leap_day) == 368);
static_assert(offsetof(CalendarYear, next) == 369);
static_assert(offsetof(CalendarYear, previous) == 371);

// Calendar file parameters (part of the file format).
constexpr const char *CALENDAR_NAME = "CALENDAR";
constexpr const char *CALENDAR_EXTENSION = "DB";
constexpr int CALENDAR_BODY_SIZE = 373;
constexpr int CALENDAR_HEADER_SIZE = 0;
constexpr int CALENDAR_RECORDS_PER_PAGE = 4;
constexpr int CALENDAR_CACHE_PAGES = 2;

// Day values: 0..240 are available hours x 10; above that, why there are none.
constexpr int DAY_MAX_TENTHS = 240;
constexpr int DAY_NO_DAY = 241;  // display only: a grid cell that is no day
constexpr int DAY_HOLIDAY = 242;
constexpr int DAY_VACATION = 243;
constexpr int DAY_TRAINING = 244;
constexpr int DAY_TRIP = 245;
constexpr int DAY_OTHER = 246;
constexpr int DAY_WEEKEND = 247;
constexpr int DAY_DEFAULT = 80;           // the default working day, 8.0 hours
constexpr double DAY_HOURS_FACTOR = 10.0;  // day value / factor = hours
constexpr int LEAP_DAY_INDEX = 365;       // 29 February is the leap_day byte
constexpr int CALENDAR_DAY_BYTES = 366;   // days[] and leap_day together
constexpr int COMPANY_HEAD = 0;
constexpr int NO_CALENDAR = -1;           // a person's calendar head without a chain

enum CalendarOpenResult {
  CALENDAR_OPENED = 0,
  CALENDAR_INVALID_DATE = 1,  // today is before the company's first year
  CALENDAR_IN_USE = 2,        // another copy of the program holds the file
  CALENDAR_FAILED = 3,        // neither opened nor created, or record 0 unreadable
};

// An open CALENDAR.DB. Every calendar function takes the file it works on;
// the date a calculation is made for is always a parameter. A handle that
// is not open has a null file.
struct CalendarFile {
  RecordFile *file = nullptr;
};

// Gregorian rule: 1900 is a common year, 2000 a leap year.
int is_leap_year(int full_year);
// Index of a date in a CalendarYear's 366 day bytes (month 1..12);
// 29 February is LEAP_DAY_INDEX.
int calendar_day_index(int month, int day);
// The 366 day bytes of a year, days[] followed by leap_day (by index).
unsigned char *calendar_day_bytes(CalendarYear *year);
// 0 Monday .. 6 Sunday, the day number of the date modulo 7 (computed by the
// Gregorian rule, so it holds outside the day-number range too).
int calendar_weekday(int full_year, int month, int day);
// Fills marker, year, the 365 days and leap_day of a company year: 80 on
// Monday to Friday, on Saturday and Sunday 80 when open on weekends, else
// DAY_WEEKEND. The links are the caller's.
void new_company_year(CalendarYear *year, int full_year, int open_on_weekends);
// Answers whether the company is normally open on weekends: 1 yes, 0 no,
// -1 no answer (the program is being stopped).
typedef int (*WeekendQuestion)();

// Opens CALENDAR.DB of `directory` at start-up, for a run whose date falls
// in current_year; when missing, creates it with that year as the company's
// first (record 0), asking ask_weekends first (no answer, or no question to
// ask, creates nothing and fails).
CalendarOpenResult calendar_open(CalendarFile *calendar, const char *directory, int current_year,
                                 WeekendQuestion ask_weekends);
// Removes CALENDAR.DB$, the scratch copy that a purge (or a first start)
// stopped by a kill left, unless a running program holds it. For a caller
// holding CALENDAR.DB open, so that no purge of another program is under way.
void calendar_remove_stale_copy(const char *directory);
// Closes the file (writes back). 0, or -1 when the write-back failed.
int calendar_close(CalendarFile *calendar);
// Writes the dirty pages back now. 0 or -1.
int calendar_flush(CalendarFile *calendar);

// Reads a chain record that is in use. 0, or -1.
int calendar_read_year(const CalendarFile *calendar, int record, CalendarYear *year);
// Walks the chain from head for a full year: its record number (and the
// record in *out), or -1 when the chain has no such year.
int calendar_find_year(const CalendarFile *calendar, int head, int full_year, CalendarYear *out);

// A new personal chain for full_year, its days copied from the company's
// same year (all 80 when the company has none). Head record, or -1.
int calendar_new_chain(CalendarFile *calendar, int full_year);
// Releases every record of a chain, following next only while the next year
// links back. A head of -1 (no calendar) and the company's head 0 are
// refused. 0; or -1 when refused or when a record could not be released (a
// write failed: the years released before it stay released, and a person
// still naming the head is given a new chain by worklark-check --repair).
int calendar_delete_chain(CalendarFile *calendar, int head);
// A purge whose writes did not all reach the file: the chain may keep years
// that are in no chain any more, which worklark-check --repair releases.
constexpr int CALENDAR_WRITE_FAILED = -2;
// Removes the years before current_year; the earliest remaining year moves
// into the head record (the latest stays when all are older). Years
// removed; -1 when the chain is damaged (nothing is changed), or
// CALENDAR_WRITE_FAILED.
int calendar_purge_chain(CalendarFile *calendar, int head, int current_year);
// Day value of a date as tenths of available hours; 0 for a non-working day,
// a date outside the chain and 29 February of a common year. year counts
// from 1900 (92, 100); 90 or less is 2000 + year.
int calendar_day_tenths(const CalendarFile *calendar, int head, int month, int day, int year);
// The same day value read from `year`, the chain's record of its year.
int calendar_year_day_tenths(const CalendarYear *year, int month, int day);
// Available hours from day number first to last (inclusive); days before
// `today` never count.
double calendar_available_hours(const CalendarFile *calendar, int head, DayNumber first, DayNumber last,
                                DayNumber today);
