// The real worklark in a tmux pane larger than 80x25: the screen is drawn
// centred, a click on a centred menu title opens that menu, and a resize
// centres it again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tmux_driver.h"

namespace {

const char FOLDER_TITLE[] = "Folder: INBASKET";
const char FIRST_ROW[] = "  Time: ";         // how row 1 of the screen begins
const char MENU_ROW[] = "\xe2\x95\x91 ";     // row 3: the bar inside its frame

std::vector<std::string> lines_of(const std::string &screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LargeTerminal : public TmuxTest {
 protected:
  TmuxSession &start_sized(int columns, int rows) {
    sessions.push_back(std::make_unique<TmuxSession>());
    TmuxSession &s = *sessions.back();
    EXPECT_TRUE(tmux_start(s, dir, worklark_command(dir), socket_dir, columns, rows));
    return s;
  }
  // The screen's first row is on pane row `top` (0-based) after `left`
  // blank columns, with only blank rows above it.
  static bool centred_at(const std::string &screen, int left, int top) {
    std::vector<std::string> lines = lines_of(screen);
    if (static_cast<int>(lines.size()) <= top + 2) return false;
    for (int r = 0; r < top; r++)
      if (lines[r].find_first_not_of(' ') != std::string::npos) return false;
    std::string margin(static_cast<size_t>(left), ' ');
    return lines[top].rfind(margin + FIRST_ROW, 0) == 0 && lines[top + 2].rfind(margin + MENU_ROW, 0) == 0;
  }
  bool wait_centred(const TmuxSession &s, int left, int top) {
    for (int i = 0; i < 200; i++) {
      if (centred_at(tmux_capture(s), left, top)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_F(LargeTerminal, CentredMenusAnswerTheMouseAndAResizeCentresAgain) {
  TmuxSession &s = start_sized(120, 40);
  ASSERT_TRUE(tmux_wait_for(s, TITLE_PROMPT)) << tmux_capture(s);
  tmux_type(s, " ");
  ASSERT_TRUE(tmux_wait_for(s, "Are You Normally Open On Weekends")) << tmux_capture(s);
  tmux_type(s, "y");
  ASSERT_TRUE(tmux_wait_for(s, FOLDER_TITLE)) << tmux_capture(s);
  EXPECT_TRUE(wait_centred(s, 20, 7)) << tmux_capture(s);
  // Left of the screen: blanks on the desktop's blue (capture-pane leaves
  // out the blank rows above, colour and all).
  std::vector<std::string> coloured = lines_of(tmux_capture_colours(s));
  ASSERT_GT(coloured.size(), 7u);
  EXPECT_EQ(coloured[7].rfind("\x1b[44m" + std::string(20, ' '), 0), 0u) << coloured[7];

  // Reports is at column 36 of the menu bar's row 3: pane cell 56, 10.
  tmux_click(s, 36 + 20, 3 + 7);
  EXPECT_TRUE(tmux_wait_for(s, "Critical Dates")) << tmux_capture(s);

  tmux_resize(s, 100, 30);
  EXPECT_TRUE(wait_centred(s, 10, 2)) << tmux_capture(s);
  // Personnel, columns 19-27 of row 3, where the screen now is. The key
  // reader takes no second click within a few timer ticks of the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  tmux_click(s, 22 + 10, 3 + 2);
  EXPECT_TRUE(tmux_wait_for(s, "Co. Calendar")) << tmux_capture(s);
  EXPECT_TRUE(tmux_wait_gone(s, "Critical Dates")) << tmux_capture(s);

  tmux_resize(s, 80, 25);
  EXPECT_TRUE(wait_centred(s, 0, 0)) << tmux_capture(s);
  tmux_keys(s, {"M-q"});
  EXPECT_TRUE(tmux_wait_for(s, "Return to Operating System")) << tmux_capture(s);
  tmux_keys(s, {"Enter"});
  EXPECT_TRUE(tmux_wait_for(s, "[exit 0]")) << tmux_capture(s);
}

}  // namespace
