// A report file that cannot be made says why: a planted symbolic link is
// refused (and what it points to is left alone), a file another copy holds
// is named as in use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "reports/screens/task_reports.h"
#include "held_file.h"
#include "report_fixture.h"

namespace {

class ReportFile : public ReportFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportFixture::SetUp());
    TaskFields fields = {7, "JONES", "Oil the press", "1", "030126", "", "", "", "   1.00", "   0.00", false};
    ASSERT_NO_FATAL_FAILURE(add_task(&folder, fields));
  }
  void run_to(const char *name) {
    message_shots().clear();
    keys(file_named(name));
    keys({KEY_ENTER, KEY_ENTER});  // the alerts
    report_critical_dates(&folder, today, &reports);
  }
};

TEST_F(ReportFile, PlantedLinkIsRefusedAndSaysSo) {
  write_file_bytes(path("target.txt"), {'k', 'e', 'e', 'p'});
  ASSERT_EQ(symlink(path("target.txt").c_str(), path("OUT.PRT").c_str()), 0);
  run_to("OUT");
  EXPECT_TRUE(some_shot_shows("Report File OUT.PRT Is A Symbolic Link - Refused"));
  EXPECT_TRUE(some_shot_shows("Report Canceled"));
  EXPECT_EQ(file_text("target.txt"), "keep");
}

TEST_F(ReportFile, FileHeldByAnotherCopyIsNamedInUse) {
  write_file_bytes(path("OUT.PRT"), {'o', 'l', 'd'});
  HeldFile held(dir, "OUT.PRT");
  ASSERT_TRUE(held.holding);
  run_to("OUT");
  EXPECT_TRUE(some_shot_shows("Report File OUT.PRT Is In Use By Another Copy"));
  EXPECT_EQ(file_text("OUT.PRT"), "old");
}

}  // namespace
