// Stored dates MMDDYY, their check, day numbers (day 1 = 1 January 1980,
// unsigned 16-bit) and the screen form MM/DD/YY. Two-digit years 00..79 are
// 2000..2079, 80..99 are 1980..1999; every year divisible by 4 in that window
// is a leap year.
#include "store/dates.h"

#include <cstdio>

#include "store/text_helpers.h"

const int DAYS_IN_MONTH[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int DAYS_BEFORE_MONTH[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const int DAYS_BEFORE_YEAR[4] = {0, 366, 731, 1096};

// The search for a date starts in 1985 and ends in 2079 (years from 1900).
constexpr int FIRST_SEARCH_YEAR = 85;
constexpr int LAST_YEAR = 179;

static int two_digits(const char *text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

int is_valid_date(const char *date) {
  if (!date) return 0;
  for (int i = 0; i < 6; ++i)
    if (date[i] < '0' || date[i] > '9') return 0;
  int month = two_digits(date);
  int day = two_digits(date + 2);
  int year = two_digits(date + 4);
  if (month < 1 || month > 12) return 0;
  if (day < 1 || day > DAYS_IN_MONTH[month - 1]) return 0;
  if (month == 2 && day == 29 && year % 4 != 0) return 0;
  return 1;
}

DayNumber day_number_of(int year, int month, int day) {
  // No calendar check, but a month outside 1..12 has no table entry.
  if (month < 1 || month > 12) return INVALID_DAY;
  uint16_t full_year = static_cast<uint16_t>(year < 80 ? year + 2000 : year + 1900);
  uint16_t n = static_cast<uint16_t>(DAYS_BEFORE_MONTH[month - 1] + day);
  if (month > 2 && full_year % 4 == 0) ++n;
  n = static_cast<uint16_t>(n + static_cast<uint16_t>((full_year - 1980) / 4) * 1461u);
  n = static_cast<uint16_t>(n + DAYS_BEFORE_YEAR[full_year % 4]);
  return n;
}

DayNumber day_number(const char *date) {
  if (!is_valid_date(date)) return INVALID_DAY;
  return day_number_of(two_digits(date + 4), two_digits(date), two_digits(date + 2));
}

int days_between(const char *a, const char *b) {
  return static_cast<int>(day_number(a)) - static_cast<int>(day_number(b));
}

// Six characters of a stored date; a text that ends early reads as blanks.
static void date_characters(const char *date, char out[6]) {
  int ended = date == nullptr;
  for (int i = 0; i < 6; ++i) {
    if (!ended && date[i] == '\0') ended = 1;
    out[i] = ended ? ' ' : date[i];
  }
}

const char *date_to_screen(const char *date) {
  static char screen[9];
  char c[6];
  date_characters(date, c);
  screen[0] = c[0];
  screen[1] = c[1];
  screen[2] = '/';
  screen[3] = c[2];
  screen[4] = c[3];
  screen[5] = '/';
  screen[6] = c[4];
  screen[7] = c[5];
  screen[8] = '\0';
  return screen;
}

const char *date_with_slashes(const char *date) {
  static char screen[9];
  char c[6];
  date_characters(date, c);
  screen[0] = '\0';
  for (int i = 0; i < 6; ++i) {
    append_char(screen, c[i]);
    if (i == 1 || i == 3) append_char(screen, '/');
  }
  return screen;
}

// A search rather than a division. Day numbers past 31 December 2079 end the
// search in that year and month, so the loops always end; days before 1985
// give 1 January 1985.
void parts_from_day_number(DayNumber n, DateParts *parts) {
  int year = FIRST_SEARCH_YEAR;
  while (year < LAST_YEAR && day_number_of(year + 1, 1, 1) <= n) ++year;
  int month = 1;
  while (month < 12 && day_number_of(year, month + 1, 1) <= n) ++month;
  int last_day = DAYS_IN_MONTH[month - 1];
  if (month == 2 && year % 4 != 0) last_day = 28;
  int day = 1;
  while (day < last_day && day_number_of(year, month, day) < n) ++day;
  if (parts) {
    parts->month = static_cast<uint16_t>(month);
    parts->day = static_cast<uint16_t>(day);
    parts->year = static_cast<uint16_t>(year);
  }
}

const char *date_from_day_number(DayNumber n, DateParts *parts) {
  static char date[7];
  DateParts found;
  parts_from_day_number(n, &found);
  snprintf(date, sizeof date, "%02d%02d%02d", found.month % 100, found.day % 100,
           found.year % 100);
  if (parts) *parts = found;
  return date;
}

void stored_date_of(int year, int month, int day, char out[7]) {
  int yy = ((year % 100) + 100) % 100;
  int mm = month >= 0 && month <= 99 ? month : 0;
  int dd = day >= 0 && day <= 99 ? day : 0;
  snprintf(out, 7, "%02d%02d%02d", mm, dd, yy);
}
