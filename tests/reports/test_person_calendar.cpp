// The allocation report's view of a person's calendar: its available hours
// of a period are exactly (to the last bit) the sum of the calendar's hours
// day by day, with whole, half and odd tenths of hours, across a year end
// into a year the chain lacks, and for a person without a chain; and the
// name keys match exactly the names compare_names finds equal.
#include <gtest/gtest.h>

#include <cstring>

#include "people/calendar.h"
#include "reports/person_calendar.h"
#include "reports/person_key.h"
#include "store/text_helpers.h"
#include "data_dir_fixture.h"

namespace {

class PersonCalendarTest : public DataDirTest {
 protected:
  CalendarFile calendar;
  int head = -1;
  static int no_weekends() { return 0; }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    ASSERT_EQ(calendar_open(&calendar, data_directory, 2026, no_weekends), CALENDAR_OPENED);
    head = calendar_new_chain(&calendar, 2026);
    ASSERT_GT(head, 0);
  }
  void TearDown() override { calendar_close(&calendar); }

  // Sets the days of 2026 from `first` (a day number) on to `values` in turn.
  void set_days(DayNumber first, const std::vector<int> &values) {
    CalendarYear year;
    ASSERT_EQ(calendar_read_year(&calendar, head, &year), 0);
    for (size_t i = 0; i < values.size(); ++i) {
      DateParts parts;
      parts_from_day_number(static_cast<DayNumber>(first + i), &parts);
      calendar_day_bytes(&year)[calendar_day_index(parts.month, parts.day)] = static_cast<unsigned char>(values[i]);
    }
    ASSERT_GE(record_file_write(calendar.file, static_cast<uint16_t>(head), &year, KEEP_FLAG), 0);
  }
  // calendar_available_hours of each day, added in day order.
  double day_by_day(int chain, DayNumber from, DayNumber last) {
    double hours = 0.0;
    for (long day = from; day <= last; ++day)
      hours += calendar_available_hours(&calendar, chain, static_cast<DayNumber>(day),
                                        static_cast<DayNumber>(day), static_cast<DayNumber>(day));
    return hours;
  }
};

TEST_F(PersonCalendarTest, HoursOfEveryPeriodAreTheDayByDaySum) {
  DayNumber march = day_number("030226");
  // Odd tenths (0.1 h, 0.7 h) make sums that are not exact in binary.
  set_days(march, {80, 75, 1, 7, 80, 0, 0, 33, 80, 80, 50, 241, 240});
  const DayNumber december = day_number("122026"), into_2027 = day_number("011027");
  struct Case {
    DayNumber from, last;
  };
  const Case cases[] = {
      {march, march},                                            // one day
      {march, static_cast<DayNumber>(march + 12)},               // odd tenths and a value over 240
      {static_cast<DayNumber>(march + 13), day_number("063026")},  // whole hours only
      {static_cast<DayNumber>(march + 2), static_cast<DayNumber>(march + 3)},
      {december, into_2027},                                     // into a year the chain lacks
      {march, static_cast<DayNumber>(march - 1)},                // empty
      {static_cast<DayNumber>(march - 20), march},               // before the first day asked for
  };
  PersonCalendar person;
  DayPartsTable days;
  for (int chain : {head, -1}) {
    start_person_calendar(&person, &calendar, chain);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(chain) + ": " + std::to_string(c.from) + ".." + std::to_string(c.last));
      double expected = c.last < c.from ? 0.0 : day_by_day(chain, c.from, c.last);
      double got = person_available_hours(&person, &days, c.from, c.last);
      EXPECT_EQ(memcmp(&got, &expected, sizeof got), 0) << got << " != " << expected;
    }
    EXPECT_EQ(person_available_hours(&person, &days, INVALID_DAY, march), 0.0);
  }
  start_person_calendar(&person, &calendar, head);
  EXPECT_TRUE(person_has_year(&person, 2026));
  EXPECT_FALSE(person_has_year(&person, 2027));
}

TEST(PersonKey, MatchesWhatCompareNamesFindsEqual) {
  const char *names[] = {"JONES", "jones", "Jones   ", "JONES\t", "JONESY", "JONE", "", "  ", "J0NES", "SMITH"};
  for (const char *a : names)
    for (const char *b : names)
      EXPECT_EQ(person_key(a, 12) == person_key(b, 12), compare_names(a, b) == 0) << a << "|" << b;
  // Only the field's width counts, whatever follows it.
  EXPECT_TRUE(person_key("ABCDEFGHIJKLxyz", 12) == person_key("abcdefghijkl", 12));
}

}  // namespace
