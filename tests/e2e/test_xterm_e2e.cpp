// The real worklark in a default xterm under Xvfb, keys typed through
// xdotool. A default xterm sends Alt-letters as 8-bit meta characters (Alt-R
// as the bytes of "ò") unless the program asks for Esc-prefixed ones; the
// program asks, typed accented letters stay themselves, and the xterm gets
// its own setting back however the program ends.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "tmux_driver.h"
#include "xterm_driver.h"

namespace {

const char FOLDER_TITLE[] = "Folder: INBASKET";
const char FORM_TITLE[] = "Task Details";
// What a default xterm sends for Alt-R, as the byte echo after the program
// shows it: the UTF-8 bytes of "ò" (meta sets bit 7 of "r").
const char ALT_R_AS_META[] = "[exit 0]\n c3 b2";

class XtermEndToEnd : public XtermTest {
 protected:
  void expect(const std::string &text) { EXPECT_TRUE(wait_for(text)) << text << "\n" << capture(); }

  // First start: past the title and the weekend question to the menus.
  void start_to_menus() {
    ASSERT_TRUE(start_worklark());
    ASSERT_TRUE(wait_for(TITLE_PROMPT)) << capture();
    keys({"space"});
    ASSERT_TRUE(wait_for("Are You Normally Open On Weekends")) << capture();
    type("y");
    ASSERT_TRUE(wait_for(FOLDER_TITLE)) << capture();
  }
};

TEST_F(XtermEndToEnd, AltLettersOpenMenusAndTypedAccentsStayText) {
  ASSERT_NO_FATAL_FAILURE(start_to_menus());
  keys({"alt+r"});
  expect("Critical Dates");
  keys({"alt+t"});
  expect("Re-Index");

  // "ò" typed in a text field is the letter, not Alt-R.
  type("v");
  expect("Sta- Pri-");
  keys({"Insert"});
  expect(FORM_TITLE);
  for (int i = 0; i < 11; ++i) keys({"Down"});
  type("Caf\xc3\xa9 \xc3\xb2 fin");
  keys({"F6"});
  EXPECT_TRUE(wait_gone(FORM_TITLE)) << capture();
  expect("Caf\xc3\xa9 \xc3\xb2 fin");
  expect("    1 Tasks");
  EXPECT_EQ(capture().find("Critical Dates"), std::string::npos);

  keys({"Escape"});
  EXPECT_TRUE(wait_gone("Sta- Pri-")) << capture();
  keys({"alt+q"});
  expect("Return to Operating System");
  keys({"Return"});
  expect("[exit 0]");
  // The xterm's own setting is back: Alt-R is a meta character again.
  keys({"alt+r"});
  expect(ALT_R_AS_META);
}

// Ended by a signal, the program gives the xterm its setting back as well.
TEST_F(XtermEndToEnd, TheSettingComesBackAfterAStopSignal) {
  ASSERT_NO_FATAL_FAILURE(start_to_menus());
  int pid = find_descendant_process(xterm_pid, "worklark");
  ASSERT_GT(pid, 0);
  ASSERT_EQ(run_command("kill -TERM " + std::to_string(pid), nullptr), 0);
  expect("[exit 0]");
  keys({"alt+r"});
  expect(ALT_R_AS_META);
}

}  // namespace
