// Stored dates (MMDDYY), day numbers (day 1 = 1 January 1980) and the screen
// form MM/DD/YY.
#pragma once
#include <cstdint>

typedef uint16_t DayNumber;
constexpr DayNumber INVALID_DAY = 0xFFFF;

struct DateParts {
  uint16_t month;  // 1..12
  uint16_t day;    // 1..31
  uint16_t year;   // counted from 1900
};

extern const int DAYS_IN_MONTH[12];
extern const int DAYS_BEFORE_MONTH[12];
extern const int DAYS_BEFORE_YEAR[4];

int is_valid_date(const char *date);
DayNumber day_number(const char *date);  // INVALID_DAY when invalid
DayNumber day_number_of(int year, int month, int day);
int days_between(const char *a, const char *b);
const char *date_to_screen(const char *date);
const char *date_with_slashes(const char *date);
const char *date_from_day_number(DayNumber n, DateParts *parts = nullptr);
void parts_from_day_number(DayNumber n, DateParts *parts);
// A StoredDate (7 bytes incl. NUL) from a full calendar date.
void stored_date_of(int year, int month, int day, char out[7]);
