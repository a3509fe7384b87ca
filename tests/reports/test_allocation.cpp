// The allocation report's periods and lines, and the timesheet's headings
// and lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reports/allocation.h"
#include "reports/timesheet.h"
#include "data_dir_fixture.h"
#include "test_support.h"

namespace {

// Prints one person's allocation into ALLOC.PRT in the test's directory and compares the file's
// text. The printer keeps only a pointer to `out`, so both live in the fixture.
class AllocationLines : public DataDirTest {
 protected:
  ReportSettings settings{0, 1, '-'};
  ReportOutput out{};
  AllocationPrinter printer;
  // 5 March 2026, written month, day, year; it must match the text date given to the printer in
  // SetUp.
  DayNumber today = day_number("030526");

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataDirTest::SetUp());
    ASSERT_EQ(open_report_file(&out, dir.c_str(), "ALLOC", &settings), 0);
    printer.out = &out;
    // Seven bytes: the six digits and their terminating NUL.
    memcpy(printer.today, "030526", 7);
    // Blank-padded as in a fixed-width record field; the heading test expects the padding gone
    // from the printed name.
    printer.person_name = "JONES       ";
    printer.person_index = 1;
  }
  // Closes the report before reading it back, so a test can call this, or period_lines(), only
  // once and after all printing.
  std::vector<std::string> lines() {
    EXPECT_EQ(close_report_output(&out), 0);
    std::vector<unsigned char> bytes = read_file_bytes(path("ALLOC.PRT"));
    // Starts with one empty line so that back() is valid for the first byte; text ending in a
    // newline therefore leaves an empty last entry.
    std::vector<std::string> result(1);
    for (unsigned char c : bytes) {
      if (c == '\n') result.emplace_back();
      else result.back() += static_cast<char>(c);
    }
    return result;
  }
  std::vector<std::string> period_lines() {
    std::vector<std::string> periods;
    for (const std::string &line : lines())
      if (line.find(" ... ") != std::string::npos) periods.push_back(line);
    return periods;
  }
};

TEST_F(AllocationLines, TaskFromTomorrowGivesAnIdleTodayAndItsOwnPeriod) {
  IntervalList list;
  // Both ends of an interval count: 6 to 7 March is two days at 0.625, printed as 62.50%.
  add_interval(&list, {static_cast<DayNumber>(today + 1), static_cast<DayNumber>(today + 2), 0.625});
  EXPECT_EQ(print_person_allocation(&printer, &list, today), 0);
  auto periods = period_lines();
  ASSERT_EQ(periods.size(), 2u);
  EXPECT_EQ(periods[0], "      03/05/26 - 03/05/26 ...     0.00%");
  EXPECT_EQ(periods[1], "      03/06/26 - 03/07/26 ...    62.50%");
}

TEST_F(AllocationLines, OverlappingTasksAddUpAndPastTasksCountForNothing) {
  IntervalList list;
  // The first task covers 5 to 9 March at 25%, the second 7 to 11 March at 50%. Their edges cut
  // three periods: 25% alone, 75% on the shared 7th to 9th, then 50% alone. The third ended on 28
  // February and must add nothing.
  add_interval(&list, {today, static_cast<DayNumber>(today + 4), 0.25});
  add_interval(&list, {static_cast<DayNumber>(today + 2), static_cast<DayNumber>(today + 6), 0.5});
  add_interval(&list, {static_cast<DayNumber>(today - 10), static_cast<DayNumber>(today - 5), 99.0});
  // A start on the day asked about is itself the boundary; from the 6th, the next is the second
  // task's start on the 7th.
  EXPECT_EQ(next_boundary(&list, today), today);
  EXPECT_EQ(next_boundary(&list, static_cast<DayNumber>(today + 1)), today + 2);
  print_person_allocation(&printer, &list, today);
  auto periods = period_lines();
  ASSERT_EQ(periods.size(), 3u);
  EXPECT_EQ(periods[0], "      03/05/26 - 03/06/26 ...    25.00%");
  EXPECT_EQ(periods[1], "      03/07/26 - 03/09/26 ...    75.00%");
  EXPECT_EQ(periods[2], "      03/10/26 - 03/11/26 ...    50.00%");
}

TEST_F(AllocationLines, NoTimeAvailableAndTheHeader) {
  IntervalList list;
  // A rate of 99.0 is printed as the message below instead of a percentage.
  add_interval(&list, {today, today, 99.0});
  print_person_allocation(&printer, &list, today);
  auto all = lines();
  EXPECT_EQ(all[0], "   03/05/26                     Worklark v3.01                    Page 1");
  EXPECT_EQ(all[5], "      Allocation Report For JONES");
  EXPECT_EQ(all[7], "      03/05/26 - 03/05/26 ... << Task Exists With No Time Available >>");
}

TEST_F(AllocationLines, LongListsContinueOnAPageMarkedContinued) {
  IntervalList list;
  // Sixty adjoining one-day tasks at the same rate; they reach a second page because equal
  // neighbours keep separate lines.
  for (int i = 0; i < 60; ++i)
    add_interval(&list, {static_cast<DayNumber>(today + i), static_cast<DayNumber>(today + i), 0.1});
  print_person_allocation(&printer, &list, today);
  EXPECT_EQ(printer.page_number, 2);
  bool continued = false;
  for (const std::string &line : lines())
    continued |= line.find("      Allocation Report For JONES  (cont'd)") != std::string::npos;
  EXPECT_TRUE(continued);
}

TEST_F(AllocationLines, TimesheetHeadingsFollowTheStartOfWeek) {
  ReportOutput sheet{};
  ASSERT_EQ(open_report_file(&sheet, dir.c_str(), "SHEET", &settings), 0);
  Report report{};
  report.out = &sheet;
  report.settings = &settings;
  report.normal_code = "";
  report.compressed_code = "";
  memcpy(report.today, "030526", 7);
  strcpy(report.person, "JONES");
  // Days count from Monday as 0, so the headings run from Wed round to Tue.
  report.start_of_week = 2;  // Wednesday
  start_timesheet(&report);
  start_timesheet_section(&report, "INBASKET.TSK");
  TaskRecord task;
  // Blanks fill the numeric fields too, so flags and the task number need setting afterwards.
  memset(&task, ' ', sizeof task);
  task.flags = 1;
  // Lower case on purpose: the task must still match the report's person JONES.
  memcpy(task.assigned_to, "jones", 5);
  // A blank completion date leaves the task open, so it is printed and returns 1; once a date is
  // filled in below, the same task returns 0.
  memcpy(task.date_completed, "      ", 7);
  task.description[49] = '\0';
  task.task_number = 7;
  EXPECT_EQ(print_timesheet_task(&report, &task), 1);
  memcpy(task.date_completed, "030126", 7);
  EXPECT_EQ(print_timesheet_task(&report, &task), 0);
  print_timesheet_totals(&report);
  ASSERT_EQ(close_report_output(&sheet), 0);
  std::vector<unsigned char> bytes = read_file_bytes(path("SHEET.PRT"));
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Folder: INBASKET    Assigned To: JONES"), std::string::npos);
  EXPECT_NE(text.find("Number    Wed Thr Fri Sat Sun Mon Tue TOT               Description"), std::string::npos);
  EXPECT_NE(text.find("0000000007  ___ ___ ___ ___ ___ ___ ___ ___"), std::string::npos);
  EXPECT_NE(text.find(std::string(54, ' ') + "TOTALS: ___"), std::string::npos);
  EXPECT_NE(text.find("Supervisor Signature: ____________________________"), std::string::npos);
}

}  // namespace
