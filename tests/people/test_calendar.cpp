// The calendar file: the first start and its weekend question, opening an
// existing, held, damaged or too-new calendar, the weekday and leap-year
// rules, and the data functions over chains (lookup, available hours, new
// personal chains, delete and purge), including damaged links.
#include <cstring>
#include <vector>

#include "people/screens/calendar_questions.h"
#include "people_fixture.h"
#include "ui/key_reader.h"

namespace {

class Calendar : public PeopleTest {
 protected:
  // Opens the calendar on a given date; `answer` is queued for the weekend
  // question (and is left waiting when no question is asked).
  CalendarOpenResult open_on(int year, int month, int day, int answer = 'N') {
    calendar_close(&calendar);
    clock_set_virtual(year, month, day, 9 * 3600);
    keyboard_clear();
    keyboard_queue_key(answer);
    return calendar_start(&calendar, data_directory, clock_today().year);
  }
  CalendarYear read(int record, int *flag = nullptr) {
    CalendarYear year;
    memset(&year, 0, sizeof year);
    int f = record_file_read(calendar.file, static_cast<uint16_t>(record), &year);
    if (flag) *flag = f;
    return year;
  }
  void write(int record, const CalendarYear &year, int flag = KEEP_FLAG) {
    ASSERT_GE(record_file_write(calendar.file, static_cast<uint16_t>(record), &year, flag), 0);
  }
  bool in_use(int record) {
    int flag = 0;
    read(record, &flag);
    return flag >= 0 && (flag & RECORD_IN_USE);
  }
  // Appends a year after `tail` (a chain's last record); its day 10 of
  // January holds `mark` so that each year can be told apart.
  int append_year(int tail, int full_year, int mark) {
    int record = record_file_allocate(calendar.file);
    EXPECT_GT(record, 0);
    CalendarYear year;
    new_company_year(&year, full_year, 1);
    year.days[9] = static_cast<unsigned char>(mark);
    year.previous = static_cast<int16_t>(tail);
    year.next = 0;
    write(record, year, RECORD_IN_USE);
    CalendarYear before = read(tail);
    before.next = static_cast<int16_t>(record);
    write(tail, before);
    return record;
  }
  void mark_day(int record, int index, int value) {
    CalendarYear year = read(record);
    calendar_day_bytes(&year)[index] = static_cast<unsigned char>(value);
    write(record, year);
  }
  DayNumber day(int year, int month, int d) { return day_number_of(year - 1900, month, d); }
};

// The weekday of a date as the day-number rule gives it (Monday 0).
int weekday_by_day_number(int full_year, int month, int d) {
  return day_number_of(full_year - 1900, month, d) % 7;
}

TEST_F(Calendar, FirstStartAsksAndBuildsTheCompanyYearWithWeekends) {
  ASSERT_EQ(open_on(2000, 6, 15, 'N'), CALENDAR_OPENED);
  EXPECT_EQ(keyboard_key_waiting(), 0);  // the answer was taken
  ASSERT_NE(calendar.file, nullptr);
  EXPECT_EQ(file_length(path("CALENDAR.DB")), 4 * 374);

  int flag = 0;
  CalendarYear year = read(0, &flag);
  EXPECT_EQ(flag, RECORD_IN_USE);
  EXPECT_EQ(year.marker, 1);
  EXPECT_EQ(+year.year, 2000);
  EXPECT_EQ(+year.next, 0);
  EXPECT_EQ(+year.previous, -1);
  // 1 January 2000 is a Saturday; Monday 3 January is the first working day.
  EXPECT_EQ(year.days[0], DAY_WEEKEND);
  EXPECT_EQ(year.days[1], DAY_WEEKEND);
  EXPECT_EQ(year.days[2], DAY_DEFAULT);
  // 29 February (Tuesday) is the leap_day byte; 1 March keeps index 59.
  EXPECT_EQ(+year.leap_day, DAY_DEFAULT);
  EXPECT_EQ(calendar_day_index(3, 1), 59);
  EXPECT_EQ(year.days[59], DAY_DEFAULT);      // Wednesday 1 March
  EXPECT_EQ(year.days[62], DAY_WEEKEND);      // Saturday 4 March
  EXPECT_EQ(year.days[364], DAY_WEEKEND);     // Sunday 31 December
  int weekend_days = 0;
  for (int month = 1; month <= 12; ++month)
    for (int d = 1; d <= DAYS_IN_MONTH[month - 1]; ++d) {
      int value = calendar_day_bytes(&year)[calendar_day_index(month, d)];
      int expected = weekday_by_day_number(2000, month, d) < 5 ? DAY_DEFAULT : DAY_WEEKEND;
      ASSERT_EQ(value, expected) << month << "/" << d;
      weekend_days += value == DAY_WEEKEND;
    }
  EXPECT_EQ(weekend_days, 106);  // 53 Saturdays and 53 Sundays

  // The second start reads record 0 and asks nothing.
  std::vector<unsigned char> bytes = read_file_bytes(path("CALENDAR.DB"));
  ASSERT_EQ(open_on(2000, 6, 16, 'Y'), CALENDAR_OPENED);
  EXPECT_EQ(keyboard_key_waiting(), 1);
  EXPECT_EQ(+read(0).year, 2000);
  EXPECT_EQ(calendar_close(&calendar), 0);
  EXPECT_EQ(read_file_bytes(path("CALENDAR.DB")), bytes);
}

TEST_F(Calendar, OpenOnWeekendsGivesEightHoursEveryDay) {
  ASSERT_EQ(open_on(2026, 3, 5, 'Y'), CALENDAR_OPENED);
  CalendarYear year = read(0);
  EXPECT_EQ(+year.year, 2026);
  for (int i = 0; i < 365; ++i) ASSERT_EQ(year.days[i], DAY_DEFAULT) << i;
}

TEST_F(Calendar, WeekdayAndLeapRulesFollowTheGregorianCalendar) {
  struct {
    int year;
    int leap;
  } years[] = {{1900, 0}, {1992, 1}, {1994, 0}, {2000, 1}, {2024, 1}, {2100, 0}, {2400, 1}};
  for (auto &c : years) EXPECT_EQ(is_leap_year(c.year), c.leap) << c.year;
  // Inside the day-number range the weekday is the day number modulo 7.
  for (int y = 1980; y < 2080; ++y) {
    ASSERT_EQ(calendar_weekday(y, 1, 1), weekday_by_day_number(y, 1, 1)) << y;
    ASSERT_EQ(calendar_weekday(y, 12, 31), weekday_by_day_number(y, 12, 31)) << y;
  }
  // 2100 is a common year: Friday 1 January, Sunday 28 February, Monday 1 March.
  CalendarYear year;
  new_company_year(&year, 2100, 0);
  EXPECT_EQ(year.days[0], DAY_DEFAULT);
  EXPECT_EQ(year.days[1], DAY_WEEKEND);
  EXPECT_EQ(year.days[58], DAY_WEEKEND);
  EXPECT_EQ(year.days[59], DAY_DEFAULT);
  EXPECT_EQ(+year.leap_day, 0);
  // A common year starting on a Thursday (2026): Saturday 3 January.
  new_company_year(&year, 2026, 0);
  EXPECT_EQ(year.days[1], DAY_DEFAULT);
  EXPECT_EQ(year.days[2], DAY_WEEKEND);
  EXPECT_EQ(year.days[59], weekday_by_day_number(2026, 3, 1) < 5 ? DAY_DEFAULT : DAY_WEEKEND);
}

TEST_F(Calendar, SystemYearBeforeTheCompanysFirstYearIsAnInvalidDate) {
  ASSERT_EQ(open_on(2026, 1, 2), CALENDAR_OPENED);
  ASSERT_EQ(calendar_close(&calendar), 0);
  std::vector<unsigned char> bytes = read_file_bytes(path("CALENDAR.DB"));
  EXPECT_EQ(open_on(2025, 12, 31), CALENDAR_INVALID_DATE);
  EXPECT_EQ(keyboard_key_waiting(), 1);
  EXPECT_NE(calendar.file, nullptr);  // still closed at shut-down
  EXPECT_EQ(calendar_close(&calendar), 0);
  EXPECT_EQ(read_file_bytes(path("CALENDAR.DB")), bytes);
  EXPECT_EQ(open_on(2027, 1, 1), CALENDAR_OPENED);  // a later year is fine
}

TEST_F(Calendar, StopSignalDuringTheFirstQuestionCreatesNothing) {
  shutdown_requested = 1;  // the terminal went away while the question waited
  EXPECT_EQ(calendar_start(&calendar, data_directory, clock_today().year), CALENDAR_FAILED);
  shutdown_requested = 0;
  EXPECT_EQ(calendar.file, nullptr);
  EXPECT_FALSE(file_exists(path("CALENDAR.DB")));
}

TEST_F(Calendar, CalendarHeldByAnotherCopyIsNotTouched) {
  ASSERT_EQ(open_on(2026, 3, 5), CALENDAR_OPENED);
  ASSERT_EQ(calendar_close(&calendar), 0);
  std::vector<unsigned char> bytes = read_file_bytes(path("CALENDAR.DB"));
  {
    HeldFile held(dir, "CALENDAR.DB");
    ASSERT_TRUE(held.holding);
    EXPECT_EQ(open_on(2026, 3, 5), CALENDAR_IN_USE);
    EXPECT_EQ(calendar.file, nullptr);
    EXPECT_EQ(keyboard_key_waiting(), 1);  // no question
  }
  EXPECT_EQ(read_file_bytes(path("CALENDAR.DB")), bytes);
}

TEST_F(Calendar, DamagedOrUncreatableCalendarFails) {
  // An empty file has no record 0: it is reported and left as it is.
  write_file_bytes(path("CALENDAR.DB"), {});
  EXPECT_EQ(open_on(2026, 3, 5), CALENDAR_FAILED);
  EXPECT_EQ(calendar.file, nullptr);
  EXPECT_EQ(keyboard_key_waiting(), 1);
  EXPECT_EQ(file_length(path("CALENDAR.DB")), 0);
  // A record 0 that is not in use is no company year either.
  std::vector<unsigned char> free_page(4 * 374, 0);
  write_file_bytes(path("CALENDAR.DB"), free_page);
  EXPECT_EQ(open_on(2026, 3, 5), CALENDAR_FAILED);
  EXPECT_EQ(read_file_bytes(path("CALENDAR.DB")), free_page);
  // A data directory that does not exist: nothing is created.
  std::string missing = dir + "/missing";
  data_directory = missing.c_str();
  EXPECT_EQ(open_on(2026, 3, 5), CALENDAR_FAILED);
  EXPECT_EQ(calendar.file, nullptr);
  EXPECT_FALSE(file_exists(dir + "/missing"));
}

TEST_F(Calendar, DayTenthsLooksUpTheChain) {
  ASSERT_EQ(open_on(1994, 1, 5, 'N'), CALENDAR_OPENED);
  mark_day(0, calendar_day_index(1, 4), 75);
  mark_day(0, calendar_day_index(1, 6), DAY_HOLIDAY);
  mark_day(0, calendar_day_index(1, 7), 0);
  mark_day(0, LEAP_DAY_INDEX, 50);  // meaningless in 1994
  int second = append_year(0, 1995, 33);
  struct {
    int head, month, day, year, tenths;
  } cases[] = {
      {0, 1, 3, 94, 80},             // Monday
      {0, 1, 1, 94, 0},              // Saturday: weekend counts 0
      {0, 1, 4, 94, 75},             // entered hours
      {0, 1, 6, 94, 0},              // holiday
      {0, 1, 7, 94, 0},              // a working day of no hours
      {0, 2, 29, 94, 0},             // no 29 February in a common year
      {0, 1, 10, 95, 33},            // the chain's next year
      {0, 1, 3, 93, 0},              // before the chain's first year
      {0, 1, 3, 96, 0},              // after its last year
      {second, 1, 10, 95, 33},       // a walk may start at any record
      {second, 1, 3, 94, 0},         // ...but never goes back
      {-1, 1, 3, 94, 0},             // no calendar
      {0, 13, 1, 94, 0},             // no such month
      {0, 4, 31, 94, 0},             // no such day
  };
  for (auto &c : cases)
    EXPECT_EQ(calendar_day_tenths(&calendar, c.head, c.month, c.day, +c.year), c.tenths)
        << c.head << " " << c.month << "/" << c.day << "/" << c.year;
}

TEST_F(Calendar, DayTenthsInALeapYearAndTwoDigitYears) {
  ASSERT_EQ(open_on(2000, 1, 1, 'N'), CALENDAR_OPENED);
  EXPECT_EQ(calendar_day_tenths(&calendar, 0, 2, 29, 100), 80);
  EXPECT_EQ(calendar_day_tenths(&calendar, 0, 2, 29, 0), 80);  // 0 is 2000 as well
  mark_day(0, LEAP_DAY_INDEX, 35);
  mark_day(0, 59, 42);
  EXPECT_EQ(calendar_day_tenths(&calendar, 0, 2, 29, 100), 35);
  EXPECT_EQ(calendar_day_tenths(&calendar, 0, 3, 1, 100), 42);
  EXPECT_EQ(calendar_day_tenths(&calendar, 0, 2, 28, 100), 80);
}

TEST_F(Calendar, AvailableHoursCountFromTodayOnly) {
  ASSERT_EQ(open_on(1994, 1, 5, 'N'), CALENDAR_OPENED);  // a Wednesday
  EXPECT_DOUBLE_EQ(available(0, day(1994, 1, 3), day(1994, 1, 9)), 24.0);
  EXPECT_DOUBLE_EQ(available(0, day(1994, 1, 5), day(1994, 1, 5)), 8.0);
  // A period wholly before today, or reversed, has no hours.
  EXPECT_DOUBLE_EQ(available(0, day(1993, 12, 1), day(1994, 1, 4)), 0.0);
  EXPECT_DOUBLE_EQ(available(0, day(1994, 2, 1), day(1994, 1, 31)), 0.0);
  mark_day(0, calendar_day_index(1, 6), 45);
  EXPECT_DOUBLE_EQ(available(0, day(1994, 1, 3), day(1994, 1, 9)), 20.5);
  // Across the year's end: 1995 counts only once the chain holds it.
  EXPECT_DOUBLE_EQ(available(0, day(1994, 12, 30), day(1995, 1, 2)), 8.0);
  append_year(0, 1995, 80);  // open every day: Sunday 1 and Monday 2 January count
  EXPECT_DOUBLE_EQ(available(0, day(1994, 12, 30), day(1995, 1, 2)), 24.0);
  EXPECT_DOUBLE_EQ(available(-1, day(1994, 1, 3), day(1994, 1, 9)), 0.0);
  // An invalid date as a bound gives no period.
  EXPECT_DOUBLE_EQ(available(0, day(1994, 1, 3), INVALID_DAY), 0.0);
  // Today is the caller's, whatever the clock says: from Friday 7 January.
  EXPECT_DOUBLE_EQ(calendar_available_hours(&calendar, 0, day(1994, 1, 3), day(1994, 1, 9), day(1994, 1, 7)), 8.0);
}

TEST_F(Calendar, NewChainCopiesTheCompanysCurrentYear) {
  ASSERT_EQ(open_on(2024, 5, 1, 'N'), CALENDAR_OPENED);
  mark_day(0, 10, DAY_HOLIDAY);
  mark_day(0, LEAP_DAY_INDEX, 65);
  int head = calendar_new_chain(&calendar, clock_today().year);
  ASSERT_EQ(head, 1);
  int flag = 0;
  CalendarYear person = read(head, &flag);
  CalendarYear company = read(0);
  EXPECT_EQ(flag, RECORD_IN_USE);
  EXPECT_EQ(person.marker, 1);
  EXPECT_EQ(+person.year, 2024);
  EXPECT_EQ(+person.next, 0);
  EXPECT_EQ(+person.previous, -1);
  EXPECT_EQ(memcmp(calendar_day_bytes(&person), calendar_day_bytes(&company), 366), 0);
  EXPECT_EQ(person.days[10], DAY_HOLIDAY);
  EXPECT_EQ(+person.leap_day, 65);
  // The company chain is unchanged.
  EXPECT_EQ(+company.next, 0);
}

TEST_F(Calendar, NewChainWithoutACompanyYearHasEightHoursEveryDay) {
  ASSERT_EQ(open_on(2025, 5, 1, 'N'), CALENDAR_OPENED);
  ASSERT_EQ(open_on(2026, 5, 1), CALENDAR_OPENED);
  int head = calendar_new_chain(&calendar, clock_today().year);
  ASSERT_GT(head, 0);
  CalendarYear person = read(head);
  EXPECT_EQ(+person.year, 2026);
  for (int i = 0; i < 366; ++i) ASSERT_EQ(calendar_day_bytes(&person)[i], DAY_DEFAULT) << i;
}

TEST_F(Calendar, DeleteChainReleasesEveryYearOfThatChainOnly) {
  ASSERT_EQ(open_on(2026, 5, 1), CALENDAR_OPENED);
  int head = calendar_new_chain(&calendar, clock_today().year);
  int second = append_year(head, 2027, 1);
  int third = append_year(second, 2028, 2);
  int other = calendar_new_chain(&calendar, clock_today().year);
  EXPECT_EQ(calendar_delete_chain(&calendar, head), 0);
  EXPECT_FALSE(in_use(head));
  EXPECT_FALSE(in_use(second));
  EXPECT_FALSE(in_use(third));
  EXPECT_TRUE(in_use(0));
  EXPECT_TRUE(in_use(other));
  EXPECT_EQ(record_file_allocate(calendar.file), head);  // the lowest free record

  // A damaged link into another chain stops the release there.
  int broken = calendar_new_chain(&calendar, clock_today().year);
  CalendarYear year = read(broken);
  year.next = static_cast<int16_t>(other);
  write(broken, year);
  EXPECT_EQ(calendar_delete_chain(&calendar, broken), 0);
  EXPECT_FALSE(in_use(broken));
  EXPECT_TRUE(in_use(other));
  // The company chain is never a person's.
  EXPECT_EQ(calendar_delete_chain(&calendar, 0), -1);
  EXPECT_TRUE(in_use(0));
}

// A write that failed earlier leaves the file refusing changes until it is
// written back: a release or purge then says so instead of succeeding.
TEST_F(Calendar, ReleaseAndPurgeThatCannotWriteSaySo) {
  ASSERT_EQ(open_on(1992, 1, 2, 'N'), CALENDAR_OPENED);
  int r1993 = append_year(0, 1993, 93);
  append_year(r1993, 1994, 94);
  int head = calendar_new_chain(&calendar, clock_today().year);
  ASSERT_EQ(open_on(1994, 6, 1), CALENDAR_OPENED);
  write(0, read(0));  // a dirty page, whose write-back fails
  fault_fail_nth_write(1);
  ASSERT_NE(record_file_write_back(calendar.file), 0);
  fault_reset();
  EXPECT_EQ(calendar_delete_chain(&calendar, head), -1);
  EXPECT_EQ(calendar_purge_chain(&calendar, 0, clock_today().year), CALENDAR_WRITE_FAILED);
  ASSERT_EQ(calendar_flush(&calendar), 0);  // written back: changes are taken again
  EXPECT_TRUE(in_use(head));
  EXPECT_EQ(calendar_purge_chain(&calendar, 0, clock_today().year), 2);
  EXPECT_EQ(calendar_delete_chain(&calendar, head), 0);
  EXPECT_FALSE(in_use(head));
}

TEST_F(Calendar, DeleteWithoutACalendarIsRefusedWithoutAsking) {
  ASSERT_EQ(open_on(2026, 5, 1), CALENDAR_OPENED);
  keyboard_queue_key(KEY_ENTER);
  EXPECT_EQ(calendar_delete_chain(&calendar, NO_CALENDAR), -1);
  EXPECT_EQ(keyboard_key_waiting(), 1);  // data functions never show an alert
}

TEST_F(Calendar, MissingCalendarWithoutAQuestionIsNotCreated) {
  EXPECT_EQ(calendar_open(&calendar, data_directory, clock_today().year, nullptr), CALENDAR_FAILED);
  EXPECT_FALSE(file_exists(path("CALENDAR.DB")));
}

TEST_F(Calendar, PurgeMovesTheEarliestCurrentYearIntoTheHead) {
  ASSERT_EQ(open_on(1992, 1, 2, 'N'), CALENDAR_OPENED);
  mark_day(0, 9, 92);
  int r1993 = append_year(0, 1993, 93);
  int r1994 = append_year(r1993, 1994, 94);
  int r1995 = append_year(r1994, 1995, 95);
  ASSERT_EQ(open_on(1994, 6, 1), CALENDAR_OPENED);
  EXPECT_EQ(calendar_purge_chain(&calendar, 0, clock_today().year), 2);
  int flag = 0;
  CalendarYear head = read(0, &flag);
  EXPECT_EQ(flag & RECORD_IN_USE, RECORD_IN_USE);
  EXPECT_EQ(+head.year, 1994);
  EXPECT_EQ(head.days[9], 94);
  EXPECT_EQ(+head.previous, -1);
  EXPECT_EQ(+head.next, r1995);
  EXPECT_EQ(+read(r1995).previous, 0);  // going back from 1995 reaches record 0
  EXPECT_FALSE(in_use(r1993));
  EXPECT_FALSE(in_use(r1994));
  EXPECT_TRUE(in_use(r1995));
  EXPECT_EQ(calendar_day_tenths(&calendar, 0, 1, 10, 94), 94);
  EXPECT_EQ(calendar_day_tenths(&calendar, 0, 1, 10, 95), 95);
  // Nothing before the current year is left: a second purge does nothing.
  EXPECT_EQ(calendar_purge_chain(&calendar, 0, clock_today().year), 0);
  EXPECT_EQ(+read(0).year, 1994);
  EXPECT_EQ(calendar_purge_chain(&calendar, -1, clock_today().year), 0);
}

TEST_F(Calendar, PurgeOfAChainOfOlderYearsKeepsTheLatest) {
  ASSERT_EQ(open_on(1992, 1, 2, 'N'), CALENDAR_OPENED);
  int r1993 = append_year(0, 1993, 93);
  ASSERT_EQ(open_on(1994, 6, 1), CALENDAR_OPENED);
  EXPECT_EQ(calendar_purge_chain(&calendar, 0, clock_today().year), 1);
  CalendarYear head = read(0);
  EXPECT_EQ(+head.year, 1993);
  EXPECT_EQ(head.days[9], 93);
  EXPECT_EQ(+head.next, 0);
  EXPECT_EQ(+head.previous, -1);
  EXPECT_FALSE(in_use(r1993));
}

TEST_F(Calendar, PurgeOfADamagedChainChangesNothing) {
  ASSERT_EQ(open_on(1992, 1, 2, 'N'), CALENDAR_OPENED);
  int r1993 = append_year(0, 1993, 93);
  int r1994 = append_year(r1993, 1994, 94);
  // 1994 links back to 1993: a loop that never reaches the current year.
  CalendarYear year = read(r1994);
  year.year = 1990;
  year.next = static_cast<int16_t>(r1993);
  write(r1994, year);
  ASSERT_EQ(open_on(1996, 6, 1), CALENDAR_OPENED);
  ASSERT_EQ(calendar_flush(&calendar), 0);
  std::vector<unsigned char> bytes = read_file_bytes(path("CALENDAR.DB"));
  EXPECT_EQ(calendar_purge_chain(&calendar, 0, clock_today().year), -1);
  EXPECT_EQ(calendar_flush(&calendar), 0);
  EXPECT_EQ(read_file_bytes(path("CALENDAR.DB")), bytes);
  // A lookup over the same loop ends too.
  EXPECT_EQ(calendar_day_tenths(&calendar, 0, 1, 3, 99), 0);
}

}  // namespace
