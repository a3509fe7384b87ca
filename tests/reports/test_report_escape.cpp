// Esc during a long report: the keyboard is not looked at for every line,
// but an Esc typed while the report runs is still seen within a few hundred
// lines or a few milliseconds, whichever comes first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reports/report_pages.h"
#include "report_fixture.h"

namespace {

class ReportEscape : public ReportFixture {
 protected:
  ReportOutput out{};
  Report report{};
  static inline int questions = 0;
  static inline int esc_at = 0;      // the question at which Esc is typed
  static inline long esc_after_ms = 0;  // how long the line before it took

  // report_escape_pressed, with Esc arriving at the esc_at-th question.
  static int typed_during_report() {
    if (++questions == esc_at) {
      keyboard_queue_key(KEY_ESC);
      clock_advance_ms(esc_after_ms);
    }
    return report_escape_pressed();
  }
  // Prints up to 5,000 task lines; the number printed before the cancel.
  int lines_until_cancel() {
    ReportSettings settings{0, 1, '-'};
    EXPECT_EQ(open_report_file(&out, dir.c_str(), "LONG", &settings), 0);
    memset(&report, 0, sizeof report);
    report.out = &out;
    report.settings = &settings;
    report.normal_code = "";
    report.compressed_code = "";
    memcpy(report.today, today, 7);
    report.format = REPORT_BRIEF;
    report.first_task = 1;
    report.selection = SELECT_ALL;
    report.escape_pressed = typed_during_report;
    start_report_pages(&report);
    start_escape_checks();
    questions = 0;
    TaskRecord task;
    init_header_record(&task);
    int printed = 0;
    for (uint32_t n = 1; n <= 5000 && !report.cancelled; ++n, ++printed) {
      task.task_number = n;
      print_list_task(&report, &task);
    }
    EXPECT_EQ(close_report_output(&out), 0);
    return printed;
  }
};

TEST_F(ReportEscape, EscTypedWhileTheReportRunsIsSeenSoon) {
  // The first question of a report always looks.
  esc_at = 1;
  EXPECT_EQ(lines_until_cancel(), 1);
  // Lines that take no time: within 256 questions.
  esc_at = 1000;
  esc_after_ms = 0;
  int printed = lines_until_cancel();
  EXPECT_GE(printed, 1000);
  EXPECT_LE(printed, 1000 + 256);
  std::string text = file_text("LONG.PRT");
  EXPECT_EQ(text.substr(text.size() - 20), "< Report Canceled >\n");
  // A slow line: the first question 20 ms after the last look looks.
  esc_at = 2000;
  esc_after_ms = 25;
  EXPECT_EQ(lines_until_cancel(), 2000);
}

}  // namespace
