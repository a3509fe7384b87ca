// A day's work in the task browser of the real worklark in tmux: open
// Tasks / View, add two tasks, change one, tag one by a click in its first
// columns, choose the other by a click and delete it, leave and quit;
// worklark-check finds the folder sound, and a second start shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "tmux_driver.h"

namespace {

const char FOLDER_TITLE[] = "Folder: INBASKET";
const char BROWSER_HEADING[] = "Sta- Pri-";  // shown while the browser is open
const char FORM_TITLE[] = "Task Details";

class TaskBrowserEndToEnd : public TmuxTest {
 protected:
  TmuxSession *session = nullptr;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TmuxTest::SetUp());
    if (IsSkipped()) return;
    session = &start_past_title();
    ASSERT_TRUE(tmux_wait_for(*session, "Are You Normally Open On Weekends")) << tmux_capture(*session);
    tmux_type(*session, "y");
    ASSERT_TRUE(tmux_wait_for(*session, FOLDER_TITLE)) << tmux_capture(*session);
  }
  bool shows(const std::string &text) { return tmux_capture(*session).find(text) != std::string::npos; }
  // Waits for `text` and fails the test with the screen when it never shows.
  void expect(const std::string &text) {
    EXPECT_TRUE(tmux_wait_for(*session, text)) << text << "\n" << tmux_capture(*session);
  }
  // Adds a task from the browser: the form, the description typed on its
  // last field, F6 to accept (Enter moves to the next field without -A).
  void add_task(const std::string &description) {
    tmux_keys(*session, {"IC"});
    expect(FORM_TITLE);
    for (int i = 0; i < 11; ++i) tmux_keys(*session, {"Down"});
    tmux_type(*session, description);
    tmux_keys(*session, {"F6"});
    EXPECT_TRUE(tmux_wait_gone(*session, FORM_TITLE)) << tmux_capture(*session);
    expect(description);
  }
  // The row of the screen (1-based) that shows `text`, 0 when none.
  int row_of(const std::string &text) {
    std::string screen = tmux_capture(*session);
    int row = 1;
    for (size_t start = 0, end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1, ++row)
      if (screen.substr(start, end - start).find(text) != std::string::npos) return row;
    return 0;
  }
  // Tasks / View: the browser over the open folder.
  void open_browser() {
    tmux_keys(*session, {"M-t"});
    expect("Re-Index");
    tmux_type(*session, "v");
    expect(BROWSER_HEADING);
  }
  // Esc out of the browser, then Quit: the program ends with status 0.
  void leave_and_quit() {
    tmux_keys(*session, {"Escape"});
    EXPECT_TRUE(tmux_wait_gone(*session, BROWSER_HEADING)) << tmux_capture(*session);
    tmux_keys(*session, {"M-q"});
    expect("Return to Operating System");
    tmux_keys(*session, {"Enter"});
    expect("[exit 0]");
  }
  std::vector<unsigned char> folder_bytes() { return read_file_bytes(dir + "/INBASKET.TSK"); }
};

// The tag mark of a list line (CP437 0x10) as the terminal shows it.
const char TAG_MARK[] = "\xe2\x96\xba";

TEST_F(TaskBrowserEndToEnd, ADaysWorkLeavesTheFolderSound) {
  open_browser();
  expect("    0 Tasks");

  add_task("Order toner");
  add_task("Call the printer man");
  expect("    2 Tasks");

  // Change the highlighted task: a priority.
  tmux_keys(*session, {"Home", "Enter"});
  expect(FORM_TITLE);
  for (int i = 0; i < 5; ++i) tmux_keys(*session, {"Down"});
  tmux_type(*session, "1");
  tmux_keys(*session, {"F6"});
  EXPECT_TRUE(tmux_wait_gone(*session, FORM_TITLE)) << tmux_capture(*session);

  // Tag "Order toner" by a click in its first columns, then delete the other.
  int toner = row_of("Order toner");
  ASSERT_GT(toner, 0) << tmux_capture(*session);
  tmux_click(*session, 2, toner);
  expect(TAG_MARK);
  EXPECT_EQ(row_of(TAG_MARK), toner);
  // The key reader takes no second click within a few timer ticks.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int call = row_of("Call the printer man");
  ASSERT_GT(call, 0);
  tmux_click(*session, 30, call);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux_keys(*session, {"DC"});
  expect("Delete This Entry");
  tmux_type(*session, "y");
  EXPECT_TRUE(tmux_wait_gone(*session, "Call the printer man")) << tmux_capture(*session);
  expect("    1 Tasks");

  leave_and_quit();

  std::vector<unsigned char> file = folder_bytes();
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(file[2] | file[3] << 8, 1);  // the task count
  std::string report;
  EXPECT_EQ(run_command(shell_quote(built_program("worklark-check")) + " -D " + shell_quote(dir) + " 2>&1", &report),
            0)
      << report;

  // A second start shows what was kept: the tagged task, and only it.
  session = &start_past_title();
  expect(FOLDER_TITLE);
  tmux_keys(*session, {"M-t"});
  expect("Re-Index");
  tmux_type(*session, "v");
  expect("    1 Tasks");
  expect("Order toner");
  EXPECT_EQ(row_of(TAG_MARK), row_of("Order toner"));
  EXPECT_FALSE(shows("Call the printer man"));
  tmux_keys(*session, {"Escape"});
  EXPECT_TRUE(tmux_wait_gone(*session, BROWSER_HEADING)) << tmux_capture(*session);
}

// Ctrl-P in the browser runs the Reports menu's reports on the open folder:
// Critical Dates to a file, and the browser goes on afterwards.
TEST_F(TaskBrowserEndToEnd, CtrlPPrintsAReportOfTheOpenFolder) {
  open_browser();
  add_task("Order toner");

  tmux_keys(*session, {"C-p"});
  expect("Report Format");
  tmux_keys(*session, {"Enter"});  // Critical Dates Report
  expect("Name of Output File");
  tmux_type(*session, "DATES");
  tmux_keys(*session, {"F6"});
  expect("Pick Sort");
  tmux_type(*session, "t");
  expect("Select");
  tmux_type(*session, "a");
  expect("Report Complete");
  tmux_keys(*session, {"Enter"});
  EXPECT_TRUE(tmux_wait_gone(*session, "Report Complete")) << tmux_capture(*session);
  expect(BROWSER_HEADING);

  std::vector<unsigned char> bytes = read_file_bytes(dir + "/DATES.PRT");
  std::string report(bytes.begin(), bytes.end());
  EXPECT_NE(report.find("0000000001"), std::string::npos) << report;
  EXPECT_NE(report.find("Number of Tasks Printed: 1"), std::string::npos) << report;

  leave_and_quit();
}

}  // namespace
