// The help topic "Getting started" followed in the real worklark (tmux), as
// a new user would: reached with F1 from the Info menu; a first task typed
// before anyone is in the personnel list, where F1 on the refused name says
// what to do; then a folder, a person, a task with a memo, hours booked in
// the line-mode shell and the work orders printed into a report file, which
// carries the memo and the hours.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support.h"
#include "tmux_driver.h"

namespace {

const char MEMO_LINE[] = "Spare rollers are in the cupboard.";

class GettingStarted : public TmuxTest {
 protected:
  TmuxSession *session = nullptr;

  void expect_shows(const std::string &text) {
    ASSERT_TRUE(tmux_wait_for(*session, text)) << "waiting for \"" << text << "\":\n" << tmux_capture(*session);
  }
  void expect_gone(const std::string &text) {
    ASSERT_TRUE(tmux_wait_gone(*session, text)) << "waiting for \"" << text << "\" to go:\n"
                                                << tmux_capture(*session);
  }
  // Keys, then the text they bring up.
  void press(const std::vector<std::string> &keys, const std::string &shows) {
    tmux_keys(*session, keys);
    ASSERT_NO_FATAL_FAILURE(expect_shows(shows));
  }
  void type(const std::string &text, const std::string &shows) {
    tmux_type(*session, text);
    ASSERT_NO_FATAL_FAILURE(expect_shows(shows));
  }
  // Keys, then the text they take away.
  void leave(const std::vector<std::string> &keys, const std::string &gone) {
    tmux_keys(*session, keys);
    ASSERT_NO_FATAL_FAILURE(expect_gone(gone));
  }
  void quit() {
    tmux_keys(*session, {"M-q"});
    ASSERT_NO_FATAL_FAILURE(expect_shows("Return to Operating System"));
    tmux_keys(*session, {"Enter"});
    ASSERT_NO_FATAL_FAILURE(expect_shows("[exit 0]"));
  }
  // Runs the line-mode shell on the data directory with `input`; its output.
  std::string line_mode(const std::string &input) {
    // -D before -U: the options after -U are not read.
    std::string command = "printf " + shell_quote(input) + " | " + shell_quote(built_program("worklark")) + " " +
                          shell_quote("-d" + dir) + " -u 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
    return output;
  }
};

TEST_F(GettingStarted, FromAFreshDirectoryToAWorkOrderWithItsMemo) {
  session = &start_past_title();
  ASSERT_NO_FATAL_FAILURE(expect_shows("Are You Normally Open On Weekends"));
  ASSERT_NO_FATAL_FAILURE(type("n", "Folder: INBASKET"));

  // Info, F1 on its item, the first link: the topic.
  ASSERT_NO_FATAL_FAILURE(press({"M-i"}, "Product Information"));
  ASSERT_NO_FATAL_FAILURE(press({"F1"}, "New here? Read Getting started first."));
  ASSERT_NO_FATAL_FAILURE(press({"Enter"}, "GETTING STARTED - THE FIRST TEN MINUTES"));
  ASSERT_NO_FATAL_FAILURE(leave({"Escape"}, "GETTING STARTED"));
  tmux_keys(*session, {"Escape"});

  // A folder of its own.
  ASSERT_NO_FATAL_FAILURE(press({"M-t", "c"}, "Folder to Create"));
  tmux_type(*session, "PROJ1");
  ASSERT_NO_FATAL_FAILURE(press({"F6"}, "Folder: PROJ1"));

  // A task before anyone is listed: the name is refused, and F1 on the
  // field tells where names come from.
  ASSERT_NO_FATAL_FAILURE(press({"M-t", "v"}, "0 Tasks"));
  ASSERT_NO_FATAL_FAILURE(press({"IC"}, "Task Details"));
  tmux_type(*session, "Ann");
  ASSERT_NO_FATAL_FAILURE(press({"Enter"}, "Invalid Entry - Re-enter or hit F2 for Menu"));
  ASSERT_NO_FATAL_FAILURE(leave({"Space"}, "Invalid Entry"));
  ASSERT_NO_FATAL_FAILURE(press({"F1"}, "RECORDED BY"));
  EXPECT_NE(tmux_capture(*session).find("TBD (to be decided)"), std::string::npos) << tmux_capture(*session);
  EXPECT_NE(tmux_capture(*session).find("and from nowhere else"), std::string::npos) << tmux_capture(*session);
  ASSERT_NO_FATAL_FAILURE(leave({"Escape"}, "RECORDED BY"));
  ASSERT_NO_FATAL_FAILURE(press({"Escape"}, "Data Not Added"));
  tmux_type(*session, " ");
  ASSERT_NO_FATAL_FAILURE(leave({"Escape"}, "0 Tasks"));

  // The person, then the task with a memo.
  ASSERT_NO_FATAL_FAILURE(press({"M-p", "v"}, "Mail Code"));
  ASSERT_NO_FATAL_FAILURE(press({"IC"}, "Resource Details"));
  tmux_type(*session, "Ann");
  ASSERT_NO_FATAL_FAILURE(leave({"F6"}, "Resource Details"));
  ASSERT_NO_FATAL_FAILURE(leave({"Escape"}, "Mail Code"));
  ASSERT_NO_FATAL_FAILURE(press({"M-t", "v"}, "0 Tasks"));
  ASSERT_NO_FATAL_FAILURE(press({"IC"}, "Task Details"));
  tmux_type(*session, "ann");  // Recorded By: any case
  for (int field = 0; field < 4; ++field) tmux_keys(*session, {"Enter"});  // to Assigned To
  // Assigned To from the pick list of people, which F2 shows.
  ASSERT_NO_FATAL_FAILURE(press({"F2"}, "Pick"));
  ASSERT_NO_FATAL_FAILURE(leave({"Enter"}, "Pick"));
  for (int field = 0; field < 7; ++field) tmux_keys(*session, {"Enter"});  // to Description
  tmux_type(*session, "Mend the copier");
  ASSERT_NO_FATAL_FAILURE(press({"F6"}, "1 Tasks"));
  ASSERT_NO_FATAL_FAILURE(press({"F10"}, "<F1> Help, <ESC> Quit"));
  tmux_type(*session, MEMO_LINE);
  ASSERT_NO_FATAL_FAILURE(press({"Escape"}, "Save Changes"));
  ASSERT_NO_FATAL_FAILURE(leave({"y"}, "Save Changes"));
  ASSERT_NO_FATAL_FAILURE(leave({"Escape"}, "1 Tasks"));
  ASSERT_NO_FATAL_FAILURE(quit());

  // Hours booked with the screens closed.
  EXPECT_NE(line_mode("folder proj1\nadd 1 2.5\nquit\n").find("Update Performed"), std::string::npos);

  // Started again: the folder selected, the work orders into ORDERS.PRT.
  session = &start_past_title();
  ASSERT_NO_FATAL_FAILURE(expect_shows("Folder: INBASKET"));
  ASSERT_NO_FATAL_FAILURE(press({"M-t", "s"}, "PROJ1"));
  ASSERT_NO_FATAL_FAILURE(press({"Down", "Enter"}, "Folder: PROJ1"));
  ASSERT_NO_FATAL_FAILURE(press({"M-r", "f"}, "Name of Output File (Without Ext)"));
  tmux_type(*session, "ORDERS");
  ASSERT_NO_FATAL_FAILURE(press({"F6"}, "Pick Sort"));
  ASSERT_NO_FATAL_FAILURE(type("t", "Tagged"));
  ASSERT_NO_FATAL_FAILURE(type("a", "Report Complete"));
  ASSERT_NO_FATAL_FAILURE(leave({"Space"}, "Report Complete"));
  ASSERT_NO_FATAL_FAILURE(quit());

  std::vector<unsigned char> bytes = read_file_bytes(dir + "/ORDERS.PRT");
  std::string order(bytes.begin(), bytes.end());
  EXPECT_NE(order.find("Recorded By: [Ann         ]"), std::string::npos) << order;
  EXPECT_NE(order.find("Assigned To:    [Ann         ]"), std::string::npos) << order;
  EXPECT_NE(order.find("Hrs. Worked:      [   2.50]"), std::string::npos) << order;
  EXPECT_NE(order.find(MEMO_LINE), std::string::npos) << order;
}

}  // namespace
