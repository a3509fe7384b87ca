/*
 * Pins down the date functions of the store, which turn six-character MMDDYY text into a day
 * number and back. Day 1 is January 1, 1980, and the last day used is 36525, December 31, 2079, so
 * two-digit years below 80 belong to the 2000s. The tests share no state and compare with fixed
 * numbers, apart from one sweep that feeds each function's result to the other.
 */
#include "store/dates.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Dates, CheckAndDayNumberTable) {
  // Just the first six characters count: "12319999" is read as 123199, day 7305, while five
  // characters are too few.
  struct Case {
    const char *date;
    int valid;
    DayNumber day;
  } cases[] = {
      {"010180", 1, 1},          {"123179", 1, 36525},      {"010100", 1, 7306},
      {"010185", 1, 1828},       {"022992", 1, 4443},       {"022900", 1, 7365},
      {"030100", 1, 7366},       {"022993", 0, INVALID_DAY}, {"000190", 0, INVALID_DAY},
      {"130190", 0, INVALID_DAY}, {"013290", 0, INVALID_DAY}, {"043090", 1, 3773},
      {"043190", 0, INVALID_DAY}, {"      ", 0, INVALID_DAY}, {"01019", 0, INVALID_DAY},
      {"01a190", 0, INVALID_DAY}, {"", 0, INVALID_DAY},      {"12319999", 1, 7305},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(is_valid_date(c.date), c.valid) << c.date;
    EXPECT_EQ(day_number(c.date), c.day) << c.date;
  }
}

TEST(Dates, DayNumberOfTakesTwoDigitOrCenturyYears) {
  EXPECT_EQ(day_number_of(85, 1, 1), 1828);
  EXPECT_EQ(day_number_of(100, 1, 1), 7306);
  EXPECT_EQ(day_number_of(0, 1, 1), 7306);
  EXPECT_EQ(day_number_of(179, 12, 31), 36525);
  EXPECT_EQ(day_number_of(90, 0, 1), INVALID_DAY);  // no month 0 in the tables
  EXPECT_EQ(day_number_of(90, 13, 1), INVALID_DAY);
}

// The result is first minus second: 7366 - 7364 = 2, because 2000 has a February 29.
TEST(Dates, DaysBetweenCountsTheLeapDay) {
  EXPECT_EQ(days_between("030100", "022800"), 2);
  EXPECT_EQ(days_between("022800", "030100"), -2);
  EXPECT_EQ(days_between("010180", "010180"), 0);
}

TEST(Dates, FromDayNumber) {
  DateParts parts{};
  EXPECT_STREQ(date_from_day_number(7306, &parts), "010100");
  EXPECT_EQ(parts.month, 1);
  EXPECT_EQ(parts.day, 1);
  EXPECT_EQ(+parts.year, 100);
  EXPECT_STREQ(date_from_day_number(day_number("010185")), "010185");
  EXPECT_STREQ(date_from_day_number(36525), "123179");
  parts_from_day_number(7365, &parts);
  EXPECT_EQ(parts.month, 2);
  EXPECT_EQ(parts.day, 29);
  EXPECT_EQ(+parts.year, 100);
  // Outside the supported range the search still ends.
  EXPECT_STREQ(date_from_day_number(INVALID_DAY), "123179");
  // Going back from a number starts at 1985, although day_number itself counts from 1980. That is
  // why the sweep below begins at 1828.
  EXPECT_STREQ(date_from_day_number(0), "010185");
}

TEST(Dates, EveryDayFrom1985To2079RoundTrips) {
  for (int n = 1828; n <= 36525; ++n) {
    const char *date = date_from_day_number(static_cast<DayNumber>(n));
    ASSERT_EQ(is_valid_date(date), 1) << n;
    ASSERT_EQ(day_number(date), n) << date;
  }
}

TEST(Dates, ScreenForms) {
  EXPECT_STREQ(date_to_screen("123179"), "12/31/79");
  EXPECT_STREQ(date_to_screen("      "), "  /  /  ");
  // Positions the text does not fill become blanks, so the slashes keep their columns.
  EXPECT_STREQ(date_to_screen("0101"), "01/01/  ");
  EXPECT_STREQ(date_with_slashes("070426"), "07/04/26");
  EXPECT_STREQ(date_with_slashes(""), "  /  /  ");
}

TEST(Dates, StoredDateOfWritesTheYearModulo100) {
  char out[7];
  stored_date_of(2026, 3, 5, out);
  EXPECT_STREQ(out, "030526");
  stored_date_of(1999, 12, 31, out);
  EXPECT_STREQ(out, "123199");
  stored_date_of(2000, 2, 29, out);
  EXPECT_STREQ(out, "022900");
}

}  // namespace
