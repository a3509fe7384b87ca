// Export and Import from the real program's Tasks menu in tmux: an export of
// a folder without tasks says so twice and leaves an empty file under the
// upper-case name, whose import finds no tasks.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "tmux_driver.h"

namespace {

class TransferEndToEnd : public TmuxTest {};

// The fixture's data directory is new, so the program first asks the weekend question, and each
// key waits for the text that shows the program is ready for it.
TEST_F(TransferEndToEnd, EmptyExportAndItsImportFromTheTasksMenu) {
  TmuxSession &s = start_past_title();
  ASSERT_TRUE(tmux_wait_for(s, "Are You Normally Open On Weekends")) << tmux_capture(s);
  tmux_type(s, "n");
  ASSERT_TRUE(tmux_wait_for(s, "Folder: INBASKET")) << tmux_capture(s);

  tmux_keys(s, {"M-t"});
  ASSERT_TRUE(tmux_wait_for(s, "Export")) << tmux_capture(s);
  tmux_type(s, "x");
  ASSERT_TRUE(tmux_wait_for(s, "Name of EXPORT File (Without Ext): [")) << tmux_capture(s);
  // The name goes in as "out", and the checks below look for OUT.EXP, so they also cover the
  // change to upper case.
  tmux_type(s, "out");
  tmux_keys(s, {"Enter"});
  ASSERT_TRUE(tmux_wait_for(s, "Database Empty")) << tmux_capture(s);
  // One key ends each alert. The second alert shows only after the first is answered, so the two
  // are waited for in turn.
  tmux_type(s, " ");
  ASSERT_TRUE(tmux_wait_for(s, "No Tagged Tasks Found")) << tmux_capture(s);
  tmux_type(s, " ");
  EXPECT_TRUE(file_exists(dir + "/OUT.EXP"));
  EXPECT_EQ(file_length(dir + "/OUT.EXP"), 0);

  // The alert must be off the screen before Alt-T is sent, or the key could go to the alert and
  // not open the menu.
  ASSERT_TRUE(tmux_wait_gone(s, "No Tagged Tasks Found")) << tmux_capture(s);
  tmux_keys(s, {"M-t"});
  ASSERT_TRUE(tmux_wait_for(s, "Import")) << tmux_capture(s);
  tmux_type(s, "i");
  ASSERT_TRUE(tmux_wait_for(s, "Pick Folder to Import")) << tmux_capture(s);
  ASSERT_TRUE(tmux_wait_for(s, "OUT")) << tmux_capture(s);
  tmux_keys(s, {"Enter"});
  ASSERT_TRUE(tmux_wait_for(s, "No Tasks Found")) << tmux_capture(s);
  tmux_type(s, " ");
  ASSERT_TRUE(tmux_wait_gone(s, "No Tasks Found")) << tmux_capture(s);

  tmux_keys(s, {"M-q"});
  ASSERT_TRUE(tmux_wait_for(s, "Return to Operating System")) << tmux_capture(s);
  tmux_keys(s, {"Enter"});
  ASSERT_TRUE(tmux_wait_for(s, "[exit 0]")) << tmux_capture(s);
  std::string output;
  // The check runs once the program has ended, and 2>&1 puts its error text in the failure message
  // as well.
  EXPECT_EQ(run_command(shell_quote(built_program("worklark-check")) + " -D " + shell_quote(dir) + " 2>&1", &output),
            0)
      << output;
}

}  // namespace
