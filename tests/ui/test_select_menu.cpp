// Pop-up select menus on the memory console: drawing, keys, clicks, help.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/key_reader.h"
#include "ui/screen_shot.h"
#include "ui/select_menu.h"
#include "ui/ui_fixture.h"
#include "ui/windows.h"

namespace {

const char *const STATUS_MENU =
    "~All   ^tthelp1|~Late  ^tthelp2|~Open  ^tthelp3|~Closed^tthelp4|~Tagged^tthelp5";

// F1 inside run_select_menu calls the help viewer: it records the help
// identifier and the screen at that moment.
using Probe = ScreenShot;
std::vector<Probe> probes;
// Run by the probe of the same number: the next step of a test, such as a
// click, which the key reader only looks at once no key is waiting.
std::vector<std::function<void()>> probe_actions;

void probe_viewer(const char *help_id) { record_help_shot(probes, probe_actions, help_id); }

// A left click (button 0) or right click (1), past the pause after the last.
void feed_click(int column, int row, int button = 0) {
  clock_advance_ms(600);  // beyond the 10-tick pause after a right click
  mouse_feed_click(column, row, button);
}

std::vector<uint16_t> screen_cells() {
  return std::vector<uint16_t>(video_buffer, video_buffer + SCREEN_CELLS);
}

class SelectMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { start(2); }
  void start(int mode) {
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true, mode));
    help_viewer = probe_viewer;
    probes.clear();
    probe_actions.clear();
  }
  void TearDown() override {
    while (top_select_menu) close_select_menu();
    stop_memory_screen();
  }
  void keys(const std::vector<int> &list) {
    for (int k : list) keyboard_queue_key(k);
  }
  // Opens the menu at (20, 8), runs it on the keys, closes it.
  int choose(const char *text, int initial, const char *extra, const std::vector<int> &list) {
    keys(list);
    open_select_menu(text, 20, 8, initial, extra);
    int result = run_select_menu();
    close_select_menu();
    return result;
  }
};

TEST_F(SelectMenuTest, DrawsItemsWithInitialItemAndRestoresScreen) {
  current_help_id = "OUTER";
  std::vector<uint16_t> before = screen_cells();
  EXPECT_EQ(choose(STATUS_MENU, 3, "", {KEY_F1, KEY_ESC}), 0);
  ASSERT_EQ(probes.size(), 1u);
  const Probe &p = probes[0];
  EXPECT_EQ(p.help, "tthelp3");
  // Window (20,8)-(29,14): items from column 22 of row 9, padded to width 6.
  EXPECT_EQ(p.chr(20, 8), 0xDA);
  EXPECT_EQ(p.chr(29, 14), 0xD9);
  EXPECT_EQ(p.text(22, 9, 6), "All   ");
  EXPECT_EQ(p.attr(22, 9), 0x1E);
  EXPECT_EQ(p.attr(23, 9), 0x1B);
  EXPECT_EQ(p.attr(27, 9), 0x1B);
  EXPECT_EQ(p.text(22, 11, 6), "Open  ");
  EXPECT_EQ(p.attr(22, 11), 0x5E);
  EXPECT_EQ(p.attr(27, 11), 0x5E);
  EXPECT_EQ(p.text(22, 12, 6), "Closed");
  EXPECT_EQ(p.text(22, 13, 6), "Tagged");
  EXPECT_EQ(p.attr(30, 10) & 0xFF, 0x07);  // the shadow
  EXPECT_EQ(screen_cells(), before);
  EXPECT_STREQ(current_help_id, "OUTER");
  EXPECT_EQ(top_select_menu, nullptr);
}

struct KeyCase {
  int initial;
  const char *extra;
  std::vector<int> keys;
  int result;
};

TEST_F(SelectMenuTest, KeysChooseItems) {
  const KeyCase cases[] = {
      {0, "", {KEY_ENTER}, 1},
      {0, "", {KEY_DOWN, KEY_ENTER}, 2},
      {0, "", {' ', ' ', KEY_ENTER}, 3},
      {0, "", {KEY_UP, KEY_ENTER}, 5},            // before the first comes the last
      {5, "", {KEY_DOWN, KEY_ENTER}, 1},          // after the last comes the first
      {0, "", {'c'}, 4},                          // hot letter in either case
      {0, "", {'T'}, 5},
      {0, "", {'q', MOUSE_MISS, KEY_ENTER}, 1},  // no item: beep, nothing changes
      {3, "", {KEY_ESC}, 0},
      {0, "dX", {'d'}, 'D'},                      // extra keys come back in upper case
      {0, "dX", {KEY_DOWN, 'x'}, 'X'},
      {9, "", {KEY_ENTER}, 5},                    // an initial item past the end: the last
  };
  for (const KeyCase &c : cases) {
    keyboard_clear();
    EXPECT_EQ(choose(STATUS_MENU, c.initial, c.extra, c.keys), c.result)
        << "initial " << c.initial << " first key " << c.keys[0];
  }
}

TEST_F(SelectMenuTest, MovingTheHighlightFollowsWithHelp) {
  const char *menu = "~Alpha^H_A|~Beta^H_B|~Gamma^H_C";
  EXPECT_EQ(choose(menu, 0, "", {KEY_DOWN, KEY_F1, KEY_UP, KEY_UP, KEY_F1, KEY_ESC}), 0);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].help, "H_B");
  EXPECT_EQ(probes[0].attr(22, 10), 0x5E);
  EXPECT_EQ(probes[0].attr(22, 9), 0x1E);
  EXPECT_EQ(probes[0].attr(23, 9), 0x1B);
  EXPECT_EQ(probes[1].help, "H_C");
  EXPECT_EQ(probes[1].attr(23, 11), 0x5E);
  EXPECT_EQ(probes[1].attr(23, 10), 0x1B);
}

TEST_F(SelectMenuTest, NestedMenusKeepTheirHelp) {
  current_help_id = "OUTER";
  open_select_menu(STATUS_MENU, 20, 8, 2, "");
  EXPECT_EQ(current_help_id, select_help_id);
  EXPECT_STREQ(select_help_id, "tthelp2");
  open_select_menu(" ~Mon ^SETUP_WEEKSTART| ~Tue ^SETUP_WEEKSTART", 40, 10, 0, "");
  EXPECT_STREQ(current_help_id, "SETUP_WEEKSTART");
  keys({KEY_DOWN, KEY_F1, KEY_ENTER});
  EXPECT_EQ(run_select_menu(), 2);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].help, "SETUP_WEEKSTART");
  close_select_menu();
  EXPECT_STREQ(current_help_id, "tthelp2");  // F1 explains the outer menu again
  close_select_menu();
  EXPECT_STREQ(current_help_id, "OUTER");
  EXPECT_EQ(top_window, nullptr);
}

TEST_F(SelectMenuTest, LongTextsAreCut) {
  std::string menu = "~A^" + std::string(50, 'H');  // 53 characters
  for (int i = 0; i < 4; ++i) menu += "|~B^" + std::string(41, 'h');  // 45 each
  open_select_menu(menu.c_str(), 20, 8, 0, "0123456789012345678901234567890123456789");
  ASSERT_NE(top_select_menu, nullptr);
  EXPECT_EQ(strlen(select_help_id), 39u);
  EXPECT_EQ(strlen(top_select_menu->text), 219u);
  EXPECT_EQ(strlen(top_select_menu->extra_keys), 29u);
  EXPECT_EQ(top_select_menu->item_count, 5);  // the fourth B keeps 27 characters of its help
  keys({KEY_UP, KEY_F1, KEY_ESC});
  EXPECT_EQ(run_select_menu(), 0);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].help, std::string(27, 'h'));
  close_select_menu();
}

TEST_F(SelectMenuTest, SmallMenus) {
  // One item gets its window; no item: nothing to choose, Esc leaves.
  keys({KEY_F1, KEY_ENTER});
  open_select_menu("~Only^H_ONLY", 20, 8, 0, "");
  EXPECT_NE(top_window, nullptr);
  EXPECT_EQ(run_select_menu(), 1);
  close_select_menu();
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].text(22, 9, 4), "Only");
  EXPECT_EQ(choose("no items here", 0, "", {KEY_ENTER, KEY_DOWN, KEY_ESC}), 0);
  EXPECT_EQ(top_window, nullptr);
}

TEST_F(SelectMenuTest, MonochromeColours) {
  TearDown();
  start(0);
  EXPECT_EQ(choose(STATUS_MENU, 2, "", {KEY_F1, KEY_ESC}), 0);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].attr(22, 10), 0x7F);  // hot letters white on the same background
  EXPECT_EQ(probes[0].attr(23, 10), 0x70);
  EXPECT_EQ(probes[0].attr(22, 9), 0x0F);
  EXPECT_EQ(probes[0].attr(23, 9), 0x07);
}

TEST_F(SelectMenuTest, MouseClicks) {
  // A left click on an item chooses it; a right click is Esc; a click
  // outside the menu does nothing.
  long long click_ms = 0;
  probe_actions = {[&] {
    feed_click(27, 12);  // "Closed", right end of the label
    click_ms = clock_monotonic_ms();
  }};
  EXPECT_EQ(choose(STATUS_MENU, 0, "", {KEY_F1}), 4);
  EXPECT_GE(clock_monotonic_ms() - click_ms, 250);

  probes.clear();
  probe_actions = {[] { feed_click(22, 10, 1); }};
  EXPECT_EQ(choose(STATUS_MENU, 0, "", {KEY_F1}), 0);

  probes.clear();
  probe_actions = {[] {
    feed_click(60, 20);
    EXPECT_EQ(read_key(), MOUSE_MISS);
    feed_click(22, 14);  // the bottom border
    EXPECT_EQ(read_key(), MOUSE_MISS);
    keyboard_queue_key(KEY_ENTER);
  }};
  EXPECT_EQ(choose(STATUS_MENU, 2, "", {KEY_F1}), 2);
}

}  // namespace
