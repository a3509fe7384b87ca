// Printing through the spooler as the user sees it: a spooler that refuses
// the job gives its reason in the alert, a missing spooler is named as
// such, before the report (status test) or after it (-Z).
#include <gtest/gtest.h>

#include <string>

#include "reports/screens/resource_reports.h"
#include "reports/screens/task_reports.h"
#include "report_fixture.h"

namespace {

class Printing : public ReportFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportFixture::SetUp());
    TaskFields fields = {7, "JONES", "Oil the press", "1", "030126", "030626", "030926", "", "   8.00", "   0.00",
                         false};
    ASSERT_NO_FATAL_FAILURE(add_task(&folder, fields));
    ASSERT_NO_FATAL_FAILURE(add_person("JONES"));
  }
  void install_refusing_spooler() {
    install_spooler("cat > /dev/null\necho 'lp: Error - No default destination.' >&2\nexit 1\n");
  }
  void no_spooler() {
    mkdir(path("bin").c_str(), 0755);
    setenv("PATH", path("bin").c_str(), 1);
  }
  // Critical Dates to the printer: blank name, order, selection, "Yes".
  void print_critical_dates() {
    keys({KEY_F6, 'T', 'A', 'Y'});
    arm_message_shot();
    report_critical_dates(&folder, today, &reports);
  }
};

TEST_F(Printing, RefusedJobShowsTheSpoolersReason) {
  install_refusing_spooler();
  print_critical_dates();
  EXPECT_TRUE(some_shot_shows("Printer Error - No Default Destination"));
  EXPECT_FALSE(some_shot_shows("Report Complete"));

  message_shots().clear();
  keys({KEY_F6, 'A', 'Y'});  // Timeslips: the printer, all people, "Yes"
  arm_message_shot();
  timeslips_report(&folder, today, &people, &reports);
  EXPECT_TRUE(some_shot_shows("Printer Error - No Default Destination"));
  EXPECT_FALSE(some_shot_shows("Report Complete"));
}

TEST_F(Printing, MissingSpoolerIsNamedBeforeOrAfterTheReport) {
  no_spooler();
  print_critical_dates();
  EXPECT_TRUE(some_shot_shows("No Print Spooler (lp) Found - Report Aborted"));
  EXPECT_FALSE(some_shot_shows("Printer Not Ready"));

  message_shots().clear();
  report_settings = ReportSettings{1, 0, static_cast<char>(0xC4)};  // -Z: no status test
  print_critical_dates();
  EXPECT_TRUE(some_shot_shows("Printer Error - No Print Spooler (lp) Found"));
  EXPECT_FALSE(some_shot_shows("Report Complete"));
}

}  // namespace
