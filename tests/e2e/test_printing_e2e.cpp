// Printing from the real worklark in tmux through a spooler that refuses
// the job, as `lp` does with no printer set up: its own error text never
// appears on the full screen; the alert gives its reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tmux_driver.h"

namespace {

const char SPOOLER_TEXT[] = "lp: Error - No default destination.";

class PrintingEndToEnd : public TmuxTest {};

TEST_F(PrintingEndToEnd, RefusingSpoolerSaysWhyAndLeavesTheScreenAlone) {
  std::string bin = dir + "/bin";
  mkdir(bin.c_str(), 0755);
  std::string script = std::string("#!/bin/sh\ncat > /dev/null\necho 'request id is none'\necho '") + SPOOLER_TEXT +
                       "' >&2\nexit 1\n";
  write_file_bytes(bin + "/lp", std::vector<unsigned char>(script.begin(), script.end()));
  chmod((bin + "/lp").c_str(), 0755);
  TmuxSession &s = start_command("PATH=" + shell_quote(bin) + ":\"$PATH\" " + worklark_command(dir, "-c"));
  ASSERT_TRUE(tmux_wait_for(s, "Press any key to begin")) << tmux_capture(s);
  tmux_type(s, " ");
  ASSERT_TRUE(tmux_wait_for(s, "Are You Normally Open On Weekends")) << tmux_capture(s);
  tmux_type(s, "y");
  ASSERT_TRUE(tmux_wait_for(s, "Folder: INBASKET")) << tmux_capture(s);

  // One task, so that the report has something to print.
  tmux_keys(s, {"M-t"});
  ASSERT_TRUE(tmux_wait_for(s, "Re-Index")) << tmux_capture(s);
  tmux_type(s, "v");
  ASSERT_TRUE(tmux_wait_for(s, "Sta- Pri-")) << tmux_capture(s);
  tmux_keys(s, {"IC"});
  ASSERT_TRUE(tmux_wait_for(s, "Task Details")) << tmux_capture(s);
  for (int i = 0; i < 11; ++i) tmux_keys(s, {"Down"});
  tmux_type(s, "Print me");
  tmux_keys(s, {"F6"});
  ASSERT_TRUE(tmux_wait_gone(s, "Task Details")) << tmux_capture(s);
  tmux_keys(s, {"Escape"});
  ASSERT_TRUE(tmux_wait_gone(s, "Sta- Pri-")) << tmux_capture(s);

  // Reports / Critical Dates to the printer: a blank name, Task order, All.
  tmux_keys(s, {"M-r"});
  ASSERT_TRUE(tmux_wait_for(s, "Critical Dates")) << tmux_capture(s);
  tmux_keys(s, {"Enter"});
  ASSERT_TRUE(tmux_wait_for(s, "Name of Output File")) << tmux_capture(s);
  tmux_keys(s, {"F6"});
  ASSERT_TRUE(tmux_wait_for(s, "Pick Sort")) << tmux_capture(s);
  tmux_type(s, "t");
  ASSERT_TRUE(tmux_wait_for(s, "Select")) << tmux_capture(s);
  tmux_type(s, "a");
  ASSERT_TRUE(tmux_wait_for(s, "Is Printer Ready and On-Line")) << tmux_capture(s);
  tmux_type(s, "y");
  ASSERT_TRUE(tmux_wait_for(s, "Printer Error - No Default Destination")) << tmux_capture(s);
  std::string screen = tmux_capture(s);
  EXPECT_EQ(screen.find("lp:"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("request id"), std::string::npos) << screen;
  tmux_keys(s, {"Enter"});
  ASSERT_TRUE(tmux_wait_gone(s, "Printer Error")) << tmux_capture(s);
  screen = tmux_capture(s);
  EXPECT_EQ(screen.find("lp:"), std::string::npos) << screen;

  tmux_keys(s, {"M-q"});
  ASSERT_TRUE(tmux_wait_for(s, "Return to Operating System")) << tmux_capture(s);
  tmux_keys(s, {"Enter"});
  EXPECT_TRUE(tmux_wait_for(s, "[exit 0]")) << tmux_capture(s);
}

}  // namespace
