// Message windows and the yes/no question on the memory console. The screen
// is captured while a message waits: by a click on a capture zone (message
// boxes ignore F8) or by the F8 dial hook (the question acts on F8).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/key_reader.h"
#include "ui/messages.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/screen_shot.h"
#include "ui/ui_fixture.h"
#include "ui/windows.h"

namespace {

using Capture = ScreenShot;
std::vector<Capture> captures;

// The cursor shape the screen module set, not the console's.
void capture() {
  captures.push_back(take_screen_shot(nullptr));
  captures.back().cursor_shape = get_cursor_shape();
}
void capture_zone(void *, const char *, int, int, int) { capture(); }

std::vector<uint16_t> snapshot() { return {video_buffer, video_buffer + SCREEN_CELLS}; }

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { start(true); }
  void start(bool mouse) {
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(mouse));
    clock_frozen = 1;
    dial_hook = capture;
    captures.clear();
  }
  void TearDown() override { stop_memory_screen(); }
  // The next wait of a message box ends with a click that captures the screen.
  void capture_on_click() {
    clock_advance_ms(400);
    add_key_help_zone(80, 1, 80, 1, capture_zone, "", 0);
    mouse_feed_click(80, 1, 0);
  }
};

TEST_F(MessagesTest, OneCharacterAlertGeometry) {
  con_textattr(0x2C);
  std::vector<uint16_t> before = snapshot();
  capture_on_click();
  show_alert(0, 10, "X");
  ASSERT_EQ(captures.size(), 1u);
  const Capture &c = captures[0];
  EXPECT_EQ(c.chr(37, 10), 0xDA);  // 40 - (1 + 6) / 2 = 37, width 7
  EXPECT_EQ(c.chr(43, 10), 0xBF);
  EXPECT_EQ(c.chr(43, 14), 0xD9);
  EXPECT_EQ(c.chr(44, 12), 0xB0);  // shadow column keeps its character
  EXPECT_EQ(c.attr(44, 12), 0x07);
  EXPECT_EQ(c.attr(40, 15), 0x07);
  EXPECT_EQ(c.text(38, 10, 5), "Alert");
  EXPECT_EQ(c.attr(38, 10), 0x4E);
  EXPECT_EQ(c.text(38, 12, 5), "  X  ");
  EXPECT_EQ(c.attr(40, 12), 0x4E);  // in the title colour
  // The footer is longer than the window: only what fits between the
  // corners is shown, so nothing is left behind when the window closes.
  EXPECT_EQ(c.text(37, 14, 7), "\xC0 Key\xC4\xD9");
  EXPECT_EQ(c.attr(39, 14) & 0x80, 0x80);  // blinking
  EXPECT_EQ(c.chr(36, 14), 0xB0);
  EXPECT_EQ(c.cursor_shape, CURSOR_HIDDEN);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(con_getattr(), 0x2C);
  EXPECT_EQ(top_window, nullptr);
}

TEST_F(MessagesTest, NoticeTitles) {
  char text[] = "Saved~Report Complete";
  capture_on_click();
  show_notice(0, 10, text);
  EXPECT_STREQ(text, "Saved~Report Complete");
  ASSERT_EQ(captures.size(), 1u);
  // n = 15: x = 40 - 21 / 2 = 30, width 21; title at 30 + (21 - 5 + 2) / 2 - 1.
  EXPECT_EQ(captures[0].text(38, 10, 5), "Saved");
  EXPECT_EQ(captures[0].text(33, 12, 15), "Report Complete");
  EXPECT_EQ(captures[0].attr(33, 12), 0x5E);  // scheme 2 title colour
  EXPECT_EQ(captures[0].chr(50, 10), 0xBF);

  capture_on_click();
  show_notice(0, 10, "Report Complete");
  ASSERT_EQ(captures.size(), 2u);
  EXPECT_EQ(captures[1].text(37, 10, 6), "Notice");  // 30 + (21 - 6 + 2) / 2 - 1

  capture_on_click();
  show_notice_f("%d Tasks %s", 12, "Copied");
  ASSERT_EQ(captures.size(), 3u);
  EXPECT_EQ(captures[2].text(33, 12, 15), "12 Tasks Copied");
}

// With no memory left for its window, a message takes the screen's last row
// until a key (nothing is printed around the console), and the row is put
// back after it.
TEST_F(MessagesTest, MessageWithoutAWindowTakesTheLastRow) {
  std::vector<uint16_t> before = snapshot();
  testing::internal::CaptureStdout();
  window_fail_nth_open(1);
  capture_on_click();
  show_alert(0, 10, "Disk Write Error - Changes Not Saved");
  window_fail_nth_open(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0].text(1, 25, 68), " Window Error #1: Disk Write Error - Changes Not Saved - Hit Any Key");
  EXPECT_EQ(captures[0].attr(80, 25), 0x4F);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(top_window, nullptr);
}

TEST_F(MessagesTest, KeysF1AndF8EndTheWaitWithoutActing) {
  keyboard_queue_key(KEY_F8);  // ignored while the box waits
  keyboard_queue_key(KEY_F1);
  keyboard_queue_key('q');
  show_alert(0, 10, "Folder Already Exists");
  EXPECT_TRUE(captures.empty());
  EXPECT_EQ(read_key(), 'q');
  EXPECT_EQ(in_help, 0);
}

TEST_F(MessagesTest, MessageDuringWholeScreenDrawing) {
  ASSERT_EQ(open_window(10, 5, 30, 12, 3, 1), 0);
  con_textattr(0x31);
  begin_screen_draw();
  con_textattr(0x5A);
  keyboard_queue_key('k');
  show_alert(0, 10, "Stop");
  EXPECT_EQ(screen_drawing, 1);
  int l, t, r, b;
  con_get_window(&l, &t, &r, &b);
  EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({1, 1, 80, 25}));
  EXPECT_EQ(con_getattr(), 0x5A);
  end_screen_draw();
  EXPECT_EQ(con_getattr(), 0x31);
  EXPECT_EQ(current_scheme, 3);
}

TEST_F(MessagesTest, FlashAndProgressMessages) {
  std::vector<uint16_t> before = snapshot();
  long long start = clock_monotonic_ms();
  flash_message(0, 10, "Folder Opened");
  EXPECT_GE(clock_monotonic_ms() - start, 2300);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(top_window, nullptr);

  open_message(0, 10, "Working");  // n = 7: x = 40 - 11 / 2 = 35, width 11
  ASSERT_NE(top_window, nullptr);
  EXPECT_EQ(console_cell_char(35, 10), 0xDA);
  EXPECT_EQ(console_cell_char(45, 12), 0xD9);
  EXPECT_EQ(console_cell_attr(46, 11), 0x07);
  EXPECT_EQ(console_row_text(11).substr(35, 9), " Working ");
  EXPECT_EQ(get_cursor_shape(), CURSOR_HIDDEN);
  close_window();
  EXPECT_EQ(snapshot(), before);
}

TEST_F(MessagesTest, YesNoWithMouseKeys) {
  struct Case {
    std::vector<int> keys;
    int answer;
  } cases[] = {
      {{'x', 'q', KEY_ENTER, 'y'}, 1},
      {{'Y'}, 1},
      {{'n'}, 0},
      {{'3', KEY_F2, 'N'}, 0},
      {{KEY_ESC, 'y'}, 0},
  };
  std::vector<uint16_t> before = snapshot();
  for (const Case &c : cases) {
    keyboard_clear();
    for (int k : c.keys) keyboard_queue_key(k);
    int beeps = console_beep_count();
    long long start = clock_monotonic_ms();
    EXPECT_EQ(ask_yes_no(0, 10, "Delete Task"), c.answer) << c.keys[0];
    EXPECT_EQ(console_beep_count() - beeps, 2);
    EXPECT_GE(clock_monotonic_ms() - start, 500 + 33);
    EXPECT_EQ(snapshot(), before);
  }
  keyboard_clear();
}

TEST_F(MessagesTest, YesNoButtonsAndZones) {
  // n = 11: w = 22, h = 11, x = 29; the inside starts at column 30, row 11.
  keyboard_queue_key(KEY_F8);
  clock_advance_ms(400);
  mouse_feed_click(36, 14, 0);  // on " YES "
  EXPECT_EQ(ask_yes_no(0, 10, "Delete Task"), 1);
  ASSERT_EQ(captures.size(), 1u);
  const Capture &c = captures[0];
  EXPECT_EQ(c.chr(29, 10), 0xDA);
  EXPECT_EQ(c.chr(51, 15), 0xD9);
  EXPECT_EQ(c.text(31, 12, 20), "Delete Task (y/n) ? ");
  EXPECT_EQ(c.text(35, 14, 5), " YES ");
  EXPECT_EQ(c.text(43, 14, 5), " NO  ");
  EXPECT_EQ(c.attr(35, 14), 0x1E);
  EXPECT_EQ(c.attr(43, 14), 0x1E);
  EXPECT_EQ(c.cursor_shape, CURSOR_HIDDEN);

  clock_advance_ms(400);
  mouse_feed_click(46, 14, 0);  // on " NO  "
  EXPECT_EQ(ask_yes_no(0, 10, "Delete Task"), 0);
  clock_advance_ms(400);
  mouse_feed_click(40, 14, 0);  // between the buttons: ignored
  keyboard_queue_key('y');
  EXPECT_EQ(ask_yes_no(0, 10, "Delete Task"), 1);
}

TEST_F(MessagesTest, YesNoWithoutMouse) {
  TearDown();
  start(false);
  std::vector<uint16_t> before = snapshot();
  keyboard_queue_key(KEY_F8);
  keyboard_queue_key('z');
  keyboard_queue_key(KEY_ESC);
  EXPECT_EQ(ask_yes_no(0, 10, "Quit"), 0);
  ASSERT_EQ(captures.size(), 1u);
  // w = 17: x = 40 - 8 = 32; one inside row from column 33.
  EXPECT_EQ(captures[0].chr(32, 10), 0xDA);
  EXPECT_EQ(captures[0].chr(49, 12), 0xD9);
  EXPECT_EQ(captures[0].text(33, 11, 13), "Quit (y/n) ? ");
  EXPECT_EQ(captures[0].cursor_shape, CURSOR_NORMAL);
  EXPECT_EQ(snapshot(), before);
  keyboard_queue_key('y');
  EXPECT_EQ(ask_yes_no(0, 10, "Quit"), 1);
}

}  // namespace
