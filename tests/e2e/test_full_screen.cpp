// The real worklark in a terminal (tmux, 80x25): the first start in an
// empty directory, the menus by arrows, Alt-letters and the mouse, Info and
// Quit, the files left behind and the terminal given back; a second start;
// stop signals while a menu is open; a second copy on the same data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "tmux_driver.h"

namespace {

const char WEEKEND_QUESTION[] = "Are You Normally Open On Weekends";
const char MENU_DESCRIPTION[] = "Select, Create, Work With Task Folders";
const char FOLDER_TITLE[] = "Folder: INBASKET";
const char CLOSING_LINE[] = "WORKLARK has ended.";
const char OTHER_INFO_LINE[] = "who asked, who does it";

const char *const DATA_FILES[] = {"TSK.CFG", "SYS.CFG", "INBASKET.TSK", "CALENDAR.DB", "RES.DB"};

uint32_t start_counter(const std::string &dir) {
  std::vector<unsigned char> bytes = read_file_bytes(dir + "/SYS.CFG");
  if (bytes.size() != 18) return 0xFFFFFFFFu;
  uint32_t value;
  memcpy(&value, bytes.data() + 8, 4);
  return value;
}

std::vector<std::vector<unsigned char>> snapshot(const std::string &dir) {
  std::vector<std::vector<unsigned char>> files;
  for (const char *name : DATA_FILES) files.push_back(read_file_bytes(dir + "/" + name));
  return files;
}

int check_folders(const std::string &dir, std::string *output) {
  return run_command(shell_quote(built_program("worklark-check")) + " -D " + shell_quote(dir) + " 2>&1", output);
}

class FullScreen : public TmuxTest {
 protected:
  TmuxSession &start(const std::string &options = "-c") { return start_worklark(options); }

  void quit(TmuxSession &s, int status = 0) {
    tmux_keys(s, {"M-q"});
    EXPECT_TRUE(tmux_wait_for(s, "Return to Operating System")) << tmux_capture(s);
    tmux_keys(s, {"Enter"});
    EXPECT_TRUE(tmux_wait_for(s, "[exit " + std::to_string(status) + "]")) << tmux_capture(s);
  }

  // The first start, weekend question answered, then Quit.
  void first_start() {
    TmuxSession &s = start_past_title();
    ASSERT_TRUE(tmux_wait_for(s, WEEKEND_QUESTION)) << tmux_capture(s);
    tmux_type(s, "y");
    ASSERT_TRUE(tmux_wait_for(s, FOLDER_TITLE)) << tmux_capture(s);
    quit(s);
    ASSERT_EQ(start_counter(dir), 1u);
  }
};

TEST_F(FullScreen, FirstStartMenusInfoAndQuit) {
  TmuxSession &s = start();
  ASSERT_TRUE(tmux_wait_for(s, "W  O  R  K  L  A  R  K")) << tmux_capture(s);
  tmux_type(s, " ");
  ASSERT_TRUE(tmux_wait_for(s, WEEKEND_QUESTION)) << tmux_capture(s);
  // Nothing is written before the question has its answer.
  for (const char *name : DATA_FILES) EXPECT_FALSE(file_exists(dir + "/" + name)) << name;
  tmux_type(s, "y");

  // The title line, the framed bar and the Tasks pull-down open on Select.
  ASSERT_TRUE(tmux_wait_for(s, FOLDER_TITLE)) << tmux_capture(s);
  ASSERT_TRUE(tmux_wait_for(s, MENU_DESCRIPTION)) << tmux_capture(s);
  // The description shows before the pull-down has finished opening.
  ASSERT_TRUE(tmux_wait_for(s, "Re-Index")) << tmux_capture(s);
  std::string screen = tmux_capture(s);
  EXPECT_NE(screen.find("Time:"), std::string::npos);
  EXPECT_NE(screen.find("WORKLARK  Task Tracking"), std::string::npos);
  EXPECT_NE(screen.find("[Tasks]"), std::string::npos);
  EXPECT_NE(screen.find("Re-Index"), std::string::npos);
  EXPECT_NE(screen.find("<Enter> Select, <F1> Help"), std::string::npos);

  // Alt-letters open their menus.
  tmux_keys(s, {"M-p"});
  EXPECT_TRUE(tmux_wait_for(s, "Co. Calendar")) << tmux_capture(s);
  EXPECT_TRUE(tmux_wait_for(s, "[Personnel]"));
  tmux_keys(s, {"M-s"});
  EXPECT_TRUE(tmux_wait_for(s, "Week Start")) << tmux_capture(s);

  // A click on the Reports title opens it like Alt-R.
  tmux_click(s, 36, 3);
  EXPECT_TRUE(tmux_wait_for(s, "Critical Dates")) << tmux_capture(s);
  screen = tmux_capture(s);
  EXPECT_NE(screen.find("Folder\xe2\x94\x80"), std::string::npos) << "the pull-down's title";
  EXPECT_NE(screen.find("System"), std::string::npos);
  EXPECT_NE(screen.find("Produce Task Reports"), std::string::npos);

  // Arrows: Right twice to Info, Down to Other, Enter runs it.
  tmux_keys(s, {"Right", "Right"});
  EXPECT_TRUE(tmux_wait_for(s, "Product Information")) << tmux_capture(s);
  tmux_keys(s, {"Down", "Enter"});
  EXPECT_TRUE(tmux_wait_for(s, OTHER_INFO_LINE)) << tmux_capture(s);
  EXPECT_NE(tmux_capture(s).find(" About WORKLARK "), std::string::npos);
  EXPECT_TRUE(tmux_wait_gone(s, FOLDER_TITLE)) << "the Other window shades the whole desktop";
  tmux_type(s, "x");
  EXPECT_TRUE(tmux_wait_gone(s, OTHER_INFO_LINE)) << tmux_capture(s);
  EXPECT_TRUE(tmux_wait_for(s, FOLDER_TITLE)) << tmux_capture(s);
  EXPECT_TRUE(tmux_wait_for(s, "Product Information")) << "the Info menu opens again";

  quit(s);
  screen = tmux_capture(s);
  EXPECT_NE(screen.find(CLOSING_LINE), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Personnel"), std::string::npos) << "the menu screen is still shown";
  EXPECT_EQ(tmux_alternate_on(s), 0);

  EXPECT_EQ(file_length(dir + "/TSK.CFG"), 85);
  EXPECT_EQ(file_length(dir + "/SYS.CFG"), 18);
  EXPECT_EQ(file_length(dir + "/INBASKET.TSK"), 8 + 1472);
  EXPECT_EQ(file_length(dir + "/CALENDAR.DB"), 4 * 374);
  EXPECT_EQ(file_length(dir + "/RES.DB"), 36 + 4 * 136);
  EXPECT_EQ(start_counter(dir), 1u);
  std::vector<unsigned char> config = read_file_bytes(dir + "/TSK.CFG");
  ASSERT_EQ(config.size(), 85u);
  EXPECT_EQ(std::string(config.begin(), config.begin() + 5), "1B 0F");
  EXPECT_EQ(std::string(config.begin() + 42, config.begin() + 45), "AAB");
  EXPECT_EQ(config[81], 2);  // the Description display format
  std::vector<unsigned char> folder = read_file_bytes(dir + "/INBASKET.TSK");
  EXPECT_EQ(std::string(folder.begin() + 4, folder.begin() + 7), "AAA");
  EXPECT_EQ(folder[2] | folder[3] << 8, 0);  // no tasks
  std::string report;
  EXPECT_EQ(check_folders(dir, &report), 0) << report;
}

TEST_F(FullScreen, SecondStartCountsAndAsksNothing) {
  first_start();
  TmuxSession &s = start_past_title();
  ASSERT_TRUE(tmux_wait_for(s, FOLDER_TITLE)) << tmux_capture(s);
  EXPECT_EQ(tmux_capture(s).find(WEEKEND_QUESTION), std::string::npos);
  quit(s);
  EXPECT_EQ(start_counter(dir), 2u);
}

// SIGHUP (also what a closed terminal window sends), SIGTERM and SIGQUIT
// while a pull-down is open: the program ends in order, the files are sound
// and the start was counted, and the terminal is given back.
TEST_F(FullScreen, StopSignalsWhileAMenuIsOpen) {
  first_start();
  uint32_t counter = 1;
  for (const char *how : {"HUP", "TERM", "QUIT", "kill-session"}) {
    SCOPED_TRACE(how);
    TmuxSession &s = start_past_title();
    ASSERT_TRUE(tmux_wait_for(s, FOLDER_TITLE)) << tmux_capture(s);
    tmux_keys(s, {"M-p"});
    ASSERT_TRUE(tmux_wait_for(s, "Co. Calendar")) << tmux_capture(s);
    int pid = find_descendant_process(tmux_pane_pid(s), "worklark");
    ASSERT_GT(pid, 0);
    if (strcmp(how, "kill-session") == 0) {
      tmux_kill_session(s);
      EXPECT_TRUE(wait_process_gone(pid));
    } else {
      ASSERT_EQ(run_command(std::string("kill -") + how + " " + std::to_string(pid), nullptr), 0);
      EXPECT_TRUE(tmux_wait_for(s, "[exit 0]")) << tmux_capture(s);
      EXPECT_TRUE(wait_process_gone(pid));
      EXPECT_NE(tmux_capture(s).find(CLOSING_LINE), std::string::npos);
      EXPECT_EQ(tmux_alternate_on(s), 0);
    }
    EXPECT_EQ(start_counter(dir), ++counter);
    std::string report;
    EXPECT_EQ(check_folders(dir, &report), 0) << report;
    EXPECT_EQ(file_length(dir + "/CALENDAR.DB"), 4 * 374);
    EXPECT_EQ(file_length(dir + "/RES.DB"), 36 + 4 * 136);
  }
}

// A second copy is refused before its title screen, naming the directory.
TEST_F(FullScreen, SecondCopyOnTheSameDataSaysWhyAndTouchesNothing) {
  first_start();
  TmuxSession &first = start_past_title();
  ASSERT_TRUE(tmux_wait_for(first, FOLDER_TITLE)) << tmux_capture(first);
  std::vector<std::vector<unsigned char>> before = snapshot(dir);

  TmuxSession &second = start();
  EXPECT_TRUE(tmux_wait_for(second, "[exit 1]")) << tmux_capture(second);
  std::string screen = tmux_capture(second);
  // The pane is 80 columns wide: compared without the breaks of its wrapping.
  auto unwrapped = [](const std::string &text) {
    std::string out;
    for (char c : text)
      if (c != '\n' && c != ' ') out += c;
    return out;
  };
  EXPECT_NE(unwrapped(screen).find(
                unwrapped("WORKLARK: the data directory \"" + dir + "\" is in use by another copy of the program.")),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find(TITLE_PROMPT), std::string::npos);
  EXPECT_EQ(screen.find("Invalid System Date"), std::string::npos);
  EXPECT_EQ(tmux_alternate_on(second), 0);
  EXPECT_EQ(snapshot(dir), before);

  // The first copy carries on undisturbed.
  tmux_keys(first, {"M-r"});
  EXPECT_TRUE(tmux_wait_for(first, "Critical Dates")) << tmux_capture(first);
  quit(first);
  EXPECT_EQ(start_counter(dir), 2u);
}

// Monochrome without the mouse: the weekend question is asked in its
// keyboard form (no buttons), the menus work by keys.
TEST_F(FullScreen, MonochromeWithoutMouse) {
  TmuxSession &s = start_past_title("-m -b");
  ASSERT_TRUE(tmux_wait_for(s, std::string(WEEKEND_QUESTION) + " (y/n) ?")) << tmux_capture(s);
  EXPECT_EQ(tmux_capture(s).find(" YES "), std::string::npos);
  tmux_type(s, "n");
  ASSERT_TRUE(tmux_wait_for(s, MENU_DESCRIPTION)) << tmux_capture(s);
  tmux_keys(s, {"M-i"});
  EXPECT_TRUE(tmux_wait_for(s, "Product Information")) << tmux_capture(s);
  quit(s);
}

TEST(FullScreenWithoutTerminal, RefusesToStartAndWritesNothing) {
  std::string dir = make_temp_dir();
  std::string output;
  int status = run_command("setsid -w " + worklark_command(dir) + " </dev/null 2>&1", &output);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("needs a terminal"), std::string::npos) << output;
  for (const char *name : DATA_FILES) EXPECT_FALSE(file_exists(dir + "/" + name)) << name;
  remove_tree(dir);
}

}  // namespace
