// The Personnel menu of the real program in tmux: add a person in the
// resource browser, mark a day of the person's calendar and save it, look
// at the company calendar, quit; then worklark-check calls RES.DB and
// CALENDAR.DB sound, with one person and two calendar years.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tmux_driver.h"

namespace {

class PersonnelEndToEnd : public TmuxTest {};

#define see(text) ASSERT_TRUE(tmux_wait_for(session, text)) << tmux_capture(session)

TEST_F(PersonnelEndToEnd, AddAPersonAndMarkADayOfTheirCalendar) {
  TmuxSession &session = start_past_title();
  see("Are You Normally Open On Weekends");
  tmux_type(session, "n");
  see("Folder: INBASKET");

  // Personnel / View: an empty list; Ins adds Jones of OPS.
  tmux_keys(session, {"M-p"});
  see("Co. Calendar");
  see("<Enter> Select, <F1> Help");
  tmux_type(session, "v");
  see("Mail Code");
  tmux_keys(session, {"IC"});
  see("Resource Details");
  tmux_type(session, "Jones");
  tmux_keys(session, {"Tab"});
  tmux_type(session, "ops");
  tmux_keys(session, {"F6"});
  see("0000000001  OPS");

  // F10: the availability calendar; H marks 1 January a holiday; saved.
  tmux_keys(session, {"F10"});
  see("Availability for Jones");
  see("J A N U A R Y");
  tmux_type(session, "h");
  see("[HLDAY]");
  tmux_keys(session, {"Escape"});
  see("Save Current Changes");
  tmux_type(session, "y");
  ASSERT_TRUE(tmux_wait_gone(session, "Availability for Jones")) << tmux_capture(session);
  see("0000000001  OPS");
  tmux_keys(session, {"Escape"});
  ASSERT_TRUE(tmux_wait_gone(session, "Mail Code")) << tmux_capture(session);

  // Personnel / Co. Calendar: February of the company year, then back.
  tmux_keys(session, {"M-p"});
  see("Co. Calendar");
  see("<Enter> Select, <F1> Help");
  tmux_type(session, "c");
  see("Organization Calendar");
  tmux_keys(session, {"NPage"});
  see("F E B R U A R Y");
  tmux_keys(session, {"Escape"});
  ASSERT_TRUE(tmux_wait_gone(session, "Organization Calendar")) << tmux_capture(session);

  tmux_keys(session, {"M-q"});
  see("Return to Operating System");
  tmux_keys(session, {"Enter"});
  see("[exit 0]");

  std::string output;
  EXPECT_EQ(run_command(shell_quote(built_program("worklark-check")) + " -D " + shell_quote(dir), &output), 0)
      << output;
  EXPECT_NE(output.find("RES.DB: ok, 1 person"), std::string::npos) << output;
  EXPECT_NE(output.find("CALENDAR.DB: ok, 2 year records"), std::string::npos) << output;
}

}  // namespace
