// The allocation report and the timeslips as a user runs them on the
// memory console: the periods of one person over every folder, the
// timesheets, the cancels, and the user's folder open again afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/screens/resource_reports.h"
#include "report_fixture.h"

namespace {

// The report fixture with these tests' page settings (-Q off, plain
// underlines).
class ResourceReports : public ReportFixture {
 protected:
  ResourceReports() { report_settings = ReportSettings{0, 1, '-'}; }

  void add_task(const char *assigned, const char *start, const char *deadline, const char *budgeted) {
    TaskRecord task;
    init_header_record(&task);
    task.flags = 0;
    SET_TEXT(task.assigned_to, assigned);
    SET_TEXT(task.start_date, start);
    SET_TEXT(task.deadline, deadline);
    SET_TEXT(task.hours_budgeted, budgeted);
    SET_TEXT(task.hours_worked, "   0.00");
    task.task_number = 1;
    ASSERT_GT(task_add(&folder, dir.c_str(), &task), 0);
  }
  void expect_user_folder_open() {
    ASSERT_NE(folder.file, nullptr);
    EXPECT_STREQ(folder.name, "WORK");
  }
};

TEST_F(ResourceReports, AllocationShowsTheShareOfAvailableHoursPeriodByPeriod) {
  add_person("JONES");
  // Friday 6 and Monday 9 March are working days of 8 hours: 8 of 16 hours.
  add_task("JONES", "030626", "030926", "   8.00");
  keys({'A', 'L', 'L', 'O', 'C', KEY_F6, 'A'});
  arm_message_shot();
  allocation_report(&folder, today, &people, &reports);
  std::string text = file_text("ALLOC.PRT");
  EXPECT_NE(text.find("      Allocation Report For JONES\n\n"), std::string::npos);
  EXPECT_NE(text.find("      03/05/26 - 03/05/26 ...     0.00%\n"), std::string::npos);
  EXPECT_NE(text.find("      03/06/26 - 03/09/26 ...    50.00%\n"), std::string::npos);
  EXPECT_EQ(text.find('\f'), std::string::npos);  // a report file gets no form feed
  EXPECT_TRUE(some_shot_shows("Report Complete"));
  expect_user_folder_open();
}

TEST_F(ResourceReports, TimeslipsPrintATimesheetPerPerson) {
  add_person("JONES");
  add_person("SMITH", true);
  add_task("SMITH", "030626", "030926", "   8.00");
  keys({'S', 'L', 'I', 'P', 'S', KEY_F6, 'T'});  // tagged people only
  arm_message_shot();
  timeslips_report(&folder, today, &people, &reports);
  std::string text = file_text("SLIPS.PRT");
  EXPECT_NE(text.find("Folder: WORK    Assigned To: SMITH"), std::string::npos);
  EXPECT_EQ(text.find("JONES"), std::string::npos);
  EXPECT_NE(text.find("Supervisor Signature:"), std::string::npos);
  EXPECT_TRUE(some_shot_shows("Report Complete"));
  expect_user_folder_open();
}

TEST_F(ResourceReports, NoPeopleAndCancelsSayWhyAndReopenTheFolder) {
  keys({'A', 'L', 'L', 'O', 'C', KEY_F6, 'A'});
  arm_message_shot();
  allocation_report(&folder, today, &people, &reports);
  EXPECT_TRUE(some_shot_shows("No Resources Available, Report Canceled"));
  expect_user_folder_open();

  message_shots().clear();
  keys({'S', 'L', 'I', 'P', 'S', KEY_F6, 'A'});
  arm_message_shot();
  timeslips_report(&folder, today, &people, &reports);
  EXPECT_TRUE(some_shot_shows("No Resources Available, Printout Canceled"));
  expect_user_folder_open();

  message_shots().clear();
  keys({KEY_F6, KEY_ESC, KEY_ENTER});  // the printer, Esc in "Report On", the alert
  allocation_report(&folder, today, &people, &reports);
  EXPECT_TRUE(some_shot_shows("Report Canceled"));
  expect_user_folder_open();
}

}  // namespace
