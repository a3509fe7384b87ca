// Reports that meet a read error: whichever of their reads fails, the
// report either is whole (a read that only warms a cache may fail: the
// record is read again when needed) or ends with "Disk Read Error - Report
// Incomplete"; never "Report Complete" over missing lines. The user's folder
// is open again afterwards.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_faults.h"
#include "reports/screens/resource_reports.h"
#include "reports/screens/task_reports.h"
#include "reports/screens/user_folder.h"
#include "report_fixture.h"

namespace {

class ReadFailures : public ReportFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportFixture::SetUp());
    // More tasks than the folder's cache holds, so that the reports read.
    ASSERT_NO_FATAL_FAILURE(add_person("JONES"));
    ASSERT_NO_FATAL_FAILURE(add_person("SMITH"));
    ASSERT_NO_FATAL_FAILURE(add_tasks(&folder, 400, 100, true));
    ASSERT_EQ(task_folder_flush(&folder), 0);
    ASSERT_EQ(task_folder_create(dir.c_str(), "PLAN", "BBB"), 0);
    TaskFolder plan;
    task_folder_init(&plan);
    ASSERT_EQ(task_folder_open(&plan, dir.c_str(), "PLAN"), 0);
    ASSERT_NO_FATAL_FAILURE(add_tasks(&plan, 400, 1000, false));
    ASSERT_EQ(task_folder_close(&plan), 0);
  }
  // Runs the report to a file with the n-th read failing (0: none).
  void run(ReportCommand report, const std::vector<int> &choices, int failing_read) {
    message_shots().clear();
    keyboard_clear();
    keys(file_named("OUT"));
    keys(choices);
    arm_message_shot();
    if (failing_read) fault_fail_nth_read(failing_read);
    report(&folder, today, &people, &reports);
    if (failing_read) fault_reset();
  }
  // The reads `action` makes, counted down from a failure armed too far off
  // to come.
  template <typename Action>
  int reads_made(Action action) {
    const int far = 1 << 30;
    fault_fail_nth_read(far);
    action();
    int made = far - file_faults::read_countdown;
    fault_reset();
    return made;
  }
};

TEST_F(ReadFailures, EveryReportSaysItIsIncomplete) {
  struct Case {
    const char *name;
    ReportCommand report;
    std::vector<int> choices;
    bool reopens;  // the report closes the user's folder and opens it again at its end
  };
  const Case cases[] = {
      {"critical dates", task_report<report_critical_dates>, {'N', 'A'}, false},
      {"full page", task_report<report_full_page>, {'N', 'A'}, false},
      {"timeslips", timeslips_report, {'A'}, true},
      {"allocation", allocation_report, {'A'}, true},
  };
  // The reads of opening the user's folder again, which the report's own
  // reads come before (a failure there ends the program: not this test's).
  UserFolder user;
  close_user_folder(&user, &folder, dir.c_str());
  const int reopen_reads = reads_made([&] { reopen_user_folder(&user); });
  ASSERT_NE(folder.file, nullptr);
  for (const Case &c : cases) {
    const int reads = reads_made([&] { run(c.report, c.choices, 0); }) - (c.reopens ? reopen_reads : 0);
    ASSERT_TRUE(some_shot_shows("Report Complete")) << c.name;
    const std::string whole = file_text("OUT.PRT");
    int incomplete = 0;
    for (int n = 1; n <= reads; ++n) {
      SCOPED_TRACE(std::string(c.name) + " with read " + std::to_string(n) + " failing");
      run(c.report, c.choices, n);
      bool failed = some_shot_shows("Disk Read Error - Report Incomplete");
      EXPECT_NE(failed, some_shot_shows("Report Complete"));
      if (failed) ++incomplete;
      else EXPECT_EQ(file_text("OUT.PRT"), whole);
      ASSERT_NE(folder.file, nullptr);
      EXPECT_STREQ(folder.name, "WORK");
    }
    EXPECT_GE(incomplete, 1) << c.name;
  }
}

}  // namespace
