// Res. Allocation across a year end: on 26 December with only this year's
// calendars, the days of next year are not "no time available" but hours
// not known, and the report names the person and the missing year; tasks
// left out for want of a start date are counted at the end.
#include <gtest/gtest.h>

#include <string>

#include "reports/screens/resource_reports.h"
#include "report_fixture.h"

namespace {

class AllocationYearEnd : public ReportFixture {
 protected:
  const char *december = "122626";

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportFixture::SetUp());
    ASSERT_NO_FATAL_FAILURE(add_person("JONES"));
    TaskFields across = {1, "JONES", "Year end", "1", "120126", "122026", "011527", "", "  40.00", "   0.00", false};
    TaskFields next_year = {2, "JONES", "January", "1", "120126", "010527", "012027", "", "  16.00", "   0.00", false};
    TaskFields no_start = {3, "JONES", "Some day", "1", "120126", "", "013027", "", "   8.00", "   0.00", false};
    ASSERT_NO_FATAL_FAILURE(add_task(&folder, across));
    ASSERT_NO_FATAL_FAILURE(add_task(&folder, next_year));
    ASSERT_NO_FATAL_FAILURE(add_task(&folder, no_start));
  }
  // Appends `full_year` (weekdays of 8 hours) to the end of the chain at `head`.
  void add_calendar_year(int head, int full_year) {
    int last = head;
    CalendarYear year;
    ASSERT_EQ(calendar_read_year(&calendar, last, &year), 0);
    while (year.next != 0) {
      last = year.next;
      ASSERT_EQ(calendar_read_year(&calendar, last, &year), 0);
    }
    int record = record_file_allocate(calendar.file);
    ASSERT_GT(record, 0);
    CalendarYear added;
    new_company_year(&added, full_year, 0);
    added.next = 0;
    added.previous = static_cast<int16_t>(last);
    ASSERT_GE(record_file_write(calendar.file, static_cast<uint16_t>(record), &added, RECORD_IN_USE), 0);
    year.next = static_cast<int16_t>(record);
    ASSERT_GE(record_file_write(calendar.file, static_cast<uint16_t>(last), &year, KEEP_FLAG), 0);
  }
  std::string run_report() {
    keys(file_named("ALLOC"));
    keys({'A'});
    arm_message_shot();
    allocation_report(&folder, december, &people, &reports);
    EXPECT_TRUE(some_shot_shows("Report Complete"));
    return file_text("ALLOC.PRT");
  }
};

TEST_F(AllocationYearEnd, MissingYearIsNamedAndItsDaysAreHoursUnknown) {
  std::string text = run_report();
  EXPECT_NE(text.find("      Allocation Report For JONES\r\n\r\n      << JONES Has No Calendar For 2027 >>\r\n"),
            std::string::npos);
  EXPECT_EQ(text.find("No Time Available"), std::string::npos);
  EXPECT_NE(text.find("      12/26/26 - 01/04/27 ... << Hours Unknown: No Calendar Year >>\r\n"), std::string::npos);
  EXPECT_NE(text.find("      01/16/27 - 01/20/27 ... << Hours Unknown: No Calendar Year >>\r\n"), std::string::npos);
  const std::string left_out = "\r\n\r\n      << 1 Open Task Left Out: No Start Date >>\r\n";
  ASSERT_GE(text.size(), left_out.size());
  EXPECT_EQ(text.substr(text.size() - left_out.size()), left_out);
}

TEST_F(AllocationYearEnd, WithNextYearsCalendarTheRatesAreKnown) {
  ResourceWalk walk;
  ResourceRecord person;
  ASSERT_NE(resource_walk_first(&resources, &walk, &person), 0);
  ASSERT_NO_FATAL_FAILURE(add_calendar_year(person.calendar_head, 2027));
  std::string text = run_report();
  EXPECT_EQ(text.find("Has No Calendar"), std::string::npos);
  EXPECT_EQ(text.find("Hours Unknown"), std::string::npos);
  // 40 hours over 12/28-12/31 and 1/1-1/15 (weekdays: 4 + 11 = 15 days, 120
  // hours) is a third; from 1/5 the January task adds 16 of 96 hours.
  EXPECT_NE(text.find("      12/26/26 - 01/04/27 ...    33.33%\r\n"), std::string::npos);
  EXPECT_NE(text.find("      01/05/27 - 01/15/27 ...    50.00%\r\n"), std::string::npos);
}

}  // namespace
